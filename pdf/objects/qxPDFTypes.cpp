/*
 * Keeps a document's indirect objects in an owning list and finds them by document ID, object
 * number and generation. A dense vector indexed by object number serves the generation-0 objects
 * of the first document added, and a hash map serves every other ID. A map by combined key is
 * built on the first key lookup and then kept current by Add. Every lookup returns the first
 * object added for an ID. FollowReferences and Resolve walk reference chains up to a hop limit,
 * the typed resolvers turn the result into one kind or raise, and viewer preferences read, write
 * and print their flags through the preferences dictionary.
 */
#include "qxPDFTypes.h"

#include <algorithm>
#include <array>

#include "qxObjectErrors.h"
#include "qxObjectHelpers.h"

namespace qx {

namespace {
// Shared by the typed resolvers when the resolved object is of another kind than the one asked
// for.
[[noreturn]] void RaiseUnexpectedObject() {
    throw qxPDFUtils::EUnexpectedObjectError("Unexpected PDF object encountered");
}
}  // namespace

size_t TqxPDFObjectStore::ObjectIdHash::operator()(const ObjectId& id) const noexcept {
    // Puts the object number in the high 32 bits and the generation in the low bits, so IDs that
    // differ only in generation give different values; the document ID is then multiplied in and
    // XORed before hashing.
    const uint64_t numbers = static_cast<uint64_t>(static_cast<uint32_t>(id.objectNumber)) << 32 |
                             static_cast<uint32_t>(id.generationNumber);
    return std::hash<uint64_t>()(numbers ^ static_cast<uint64_t>(static_cast<uint32_t>(id.documentID)) * 0x9E3779B97F4A7C15ull);
}

TqxPDFObjectStore::~TqxPDFObjectStore() {
    // Destroyed in list order.
    for (auto& object : objects_) object.reset();
}

// Gives a slot only for the dense document, generation 0 and a number inside the vector's current
// size; a slot holding -1 has no object yet.
const int* TqxPDFObjectStore::DenseSlot(const ObjectId& id) const {
    if (id.documentID != denseDocumentID_ || id.generationNumber != 0 || id.objectNumber < 0 ||
        id.objectNumber >= static_cast<int>(firstIndexOfNumber_.size()))
        return nullptr;
    return &firstIndexOfNumber_[static_cast<size_t>(id.objectNumber)];
}

void TqxPDFObjectStore::Add(std::unique_ptr<TqxPDFIndirectObject> indirectObject) {
    if (!indirectObject) throw qxPDFUtils::ENullObjectError("Expected PDF null object");
    const int index = static_cast<int>(objects_.size());
    const ObjectId id{indirectObject->DocumentID, indirectObject->ObjectNumber, indirectObject->GenerationNumber};
    objects_.push_back(std::move(indirectObject));
    // The first object added fixes which document the dense vector serves; every other document
    // goes to the hash map.
    if (index == 0) denseDocumentID_ = id.documentID;
    // Room for numbers up to a few times the object count, or up to the
    // numbers the cross-reference data announced, within a sane bound.
    constexpr int64_t kAnnouncedBound = int64_t{1} << 23;
    // Example: with 100 objects and lastObjectNumber_ 5000, reach is max(1424, 5001) = 5001; an
    // announced number above 2^23 is capped there, so the vector never grows past that from the
    // announcement alone.
    const int64_t reach = std::max(4 * static_cast<int64_t>(objects_.size()) + 1024,
                                   std::min<int64_t>(int64_t{lastObjectNumber_} + 1, kAnnouncedBound));
    // Only grows, and only when the new number lies past the end but within reach; a number beyond
    // reach gets no slot and falls to the hash map below.
    if (id.documentID == denseDocumentID_ && id.generationNumber == 0 && id.objectNumber >= 0 &&
        id.objectNumber < reach && id.objectNumber >= static_cast<int>(firstIndexOfNumber_.size()))
        firstIndexOfNumber_.resize(static_cast<size_t>(reach), -1);
    // The first object added wins: an earlier one may sit in either index.
    if (const int* slot = DenseSlot(id); slot && *slot < 0 && firstIndexOfId_.find(id) == firstIndexOfId_.end())
        firstIndexOfNumber_[static_cast<size_t>(id.objectNumber)] = index;
    else if (!slot)
        firstIndexOfId_.emplace(id, index);
    // Before IndexOfKey has built the key map it stays empty, because that build scans every
    // object anyway; emplace keeps the first index for a repeated key.
    if (!firstIndexOfKey_.empty())
        firstIndexOfKey_.emplace(MakeObjectKey(id.documentID, id.objectNumber, id.generationNumber), index);
}

int TqxPDFObjectStore::IndexOfKey(int64_t key) const {
    // Built in list order, so the first object of a repeated key keeps its index.
    if (firstIndexOfKey_.empty()) {
        for (int i = 0; i < Count(); ++i) {
            const auto& o = *objects_[static_cast<size_t>(i)];
            firstIndexOfKey_.emplace(MakeObjectKey(o.DocumentID, o.ObjectNumber, o.GenerationNumber), i);
        }
    }
    const auto it = firstIndexOfKey_.find(key);
    return it == firstIndexOfKey_.end() ? -1 : it->second;
}

int TqxPDFObjectStore::IndexOf(int32_t documentID, int32_t objectNumber, int32_t generationNumber) const {
    const ObjectId id{documentID, objectNumber, generationNumber};
    // An empty dense slot still falls back to the hash map, which holds an object of this ID added
    // before the vector had grown to reach its number.
    if (const int* slot = DenseSlot(id); slot && *slot >= 0) return *slot;
    if (firstIndexOfId_.empty()) return -1;
    const auto it = firstIndexOfId_.find(id);
    return it == firstIndexOfId_.end() ? -1 : it->second;
}

TqxPDFIndirectObject* TqxPDFObjectStore::GetObject(int index) const {
    // EListError outside the list.
    if (index < 0 || index >= Count()) throw EListError(index);
    return objects_[static_cast<size_t>(index)].get();
}

TqxPDFIndirectObject* TqxPDFObjectStore::Find(const TqxPDFObject* obj) const {
    int index = -1;
    // Only references and indirect objects carry an ID; any other kind, or nullptr, gives nullptr.
    if (const auto* ref = As<TqxPDFIndirectReference>(obj)) {
        index = IndexOf(ref->DocumentID, ref->ObjectNumber, ref->GenerationNumber);
    } else if (const auto* indirect = As<TqxPDFIndirectObject>(obj)) {
        index = IndexOf(indirect->DocumentID, indirect->ObjectNumber, indirect->GenerationNumber);
    }
    return index < 0 ? nullptr : GetObject(index);
}

TqxPDFObject* TqxPDFObjectStore::FollowReferences(TqxPDFObject* obj) const {
    // Each hop replaces a reference with its target's value, and a reference to an object not in
    // the store ends as nullptr. Reaching kMaxReferenceChain hops raises, which also ends a cycle
    // of references.
    for (int hops = 0; obj && obj->IsIndirectReference(); ++hops) {
        if (hops == kMaxReferenceChain) {
            throw Exception(FormatMessage("Reference chain too long or circular (object %d)",
                                          static_cast<TqxPDFIndirectReference*>(obj)->ObjectNumber));
        }
        TqxPDFIndirectObject* target = Find(obj);
        obj = target ? target->Value.get() : nullptr;
    }
    return obj;
}

template <class T>
T* TqxPDFObjectStore::ResolveAs(TqxPDFObject* obj) const {
    obj = FollowReferences(obj);
    // A null value means the entry is absent, as for a reference to nothing:
    // the writer turns references to objects it does not write into nulls.
    if (!obj || obj->IsNull()) return nullptr;
    if (T* result = As<T>(obj)) return result;
    // A present value of the wrong kind raises rather than reading as absent.
    RaiseUnexpectedObject();
}

TqxPDFDictObject* TqxPDFObjectStore::ResolveDict(TqxPDFObject* obj) const { return ResolveAs<TqxPDFDictObject>(obj); }

TqxPDFIntegerObject* TqxPDFObjectStore::ResolveInteger(TqxPDFObject* obj) const {
    return ResolveAs<TqxPDFIntegerObject>(obj);
}

TqxPDFNameObject* TqxPDFObjectStore::ResolveName(TqxPDFObject* obj) const { return ResolveAs<TqxPDFNameObject>(obj); }

TqxPDFStringObject* TqxPDFObjectStore::ResolveString(TqxPDFObject* obj) const {
    return ResolveAs<TqxPDFStringObject>(obj);
}

// Unlike the other resolvers, a single name is accepted and returned as a one-item array; the
// wrapper stays in the store and holds a clone of the name.
TqxPDFArrayObject* TqxPDFObjectStore::ResolveArray(TqxPDFObject* obj) {
    obj = FollowReferences(obj);
    if (!obj || obj->IsNull()) return nullptr;
    if (auto* array = As<TqxPDFArrayObject>(obj)) return array;
    const auto* name = As<TqxPDFNameObject>(obj);
    if (!name) RaiseUnexpectedObject();
    // One wrapper per name text: resolving the same /Filter name for every
    // stream of a file must not grow the store each time.
    auto& wrapper = nameArrays_[name->Value];
    if (!wrapper) {
        wrapper = std::make_unique<TqxPDFArrayObject>();
        wrapper->Add(name->Clone());
    }
    return wrapper.get();
}

TqxPDFObject* TqxPDFObjectStore::Resolve(TqxPDFObject* obj) const {
    // Unlike FollowReferences, this also unwraps indirect objects, so chains that mix references
    // and nested indirect objects are followed to the end. The hop limit here counts indirect
    // objects unwrapped; each FollowReferences call keeps its own count.
    for (int hops = 0;; ++hops) {
        obj = FollowReferences(obj);
        auto* indirect = As<TqxPDFIndirectObject>(obj);
        if (!indirect) return obj;
        if (hops == kMaxReferenceChain) {
            throw Exception(FormatMessage("Reference chain too long or circular (object %d)", indirect->ObjectNumber));
        }
        obj = indirect->Value.get();
    }
}

// ---------------------------------------------------------------------------
// Catalog record and viewer preferences

bool TqxPDFViewerPreferences::Flag(std::string_view key) const {
    // A missing key or a value that is not a boolean reads as false.
    const auto* value = As<TqxPDFBooleanObject>(PrefsDict->GetValue(key));
    return value && value->Value;
}

void TqxPDFViewerPreferences::SetFlag(std::string_view key, bool value) {
    // False is stored by removing the key, so the dictionary carries only true flags.
    if (value)
        PrefsDict->SetBoolean(key, true);
    else
        PrefsDict->Remove(key);
}

std::string TqxPDFViewerPreferences::GetDictionaryText() const {
    // Only these keys are printed, in this order; other entries of the dictionary are left out.
    static constexpr std::array<std::string_view, 12> kKeys = {
        "/HideToolbar", "/HideMenubar",           "/HideWindowUI", "/FitWindow",
        "/CenterWindow", "/DisplayDocTitle",      "/NonFullScreenPageMode", "/Direction",
        "/ViewArea",    "/ViewClip",              "/PrintArea",    "/PrintClip"};
    if (!PrefsDict) return {};
    std::string lines;
    for (std::string_view key : kKeys) {
        const TqxPDFObject* value = PrefsDict->GetValue(key);
        std::string text;
        // A false boolean, or a value that is neither boolean nor name, gives empty text and its
        // key is skipped.
        if (const auto* flag = As<TqxPDFBooleanObject>(value); flag && flag->Value)
            text = "true";
        else if (const auto* name = As<TqxPDFNameObject>(value))
            text = name->Value;
        if (text.empty()) continue;
        lines.append(key).append(" ").append(text).append("\r\n");
    }
    // Example: with only /FitWindow true the result is "<<\r\n/FitWindow true\r\n>>"; with nothing
    // printable it is empty.
    if (lines.empty()) return {};
    return "<<\r\n" + lines + ">>";
}

}  // namespace qx
