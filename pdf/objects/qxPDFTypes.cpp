#include "qxPDFTypes.h"

#include <array>

#include "qxPDFUtils.h"

namespace qx {

namespace {
int64_t KeyOf(int32_t documentID, int32_t objectNumber, int32_t generationNumber) {
    return MakeObjectKey(documentID, objectNumber, generationNumber);
}

[[noreturn]] void RaiseUnexpectedObject() {
    throw qxPDFUtils::EUnexpectedObjectError("Unexpected PDF object encountered");
}
}  // namespace

TqxPDFObjectStore::~TqxPDFObjectStore() {
    for (int i = 0; i < objects_.Count(); ++i) delete objects_.GetObject(i);
    objects_.Clear();
}

void TqxPDFObjectStore::Add(std::unique_ptr<TqxPDFIndirectObject> indirectObject) {
    if (!indirectObject) throw qxPDFUtils::ENullObjectError("Expected PDF null object");
    const int64_t key = KeyOf(indirectObject->DocumentID, indirectObject->ObjectNumber,
                              indirectObject->GenerationNumber);
    const int index = objects_.Add(key, indirectObject.get());
    indirectObject.release();
    // emplace keeps an existing entry: the first object added with a key wins.
    firstIndexOfKey_.emplace(key, index);
}

int TqxPDFObjectStore::IndexOfKey(int64_t key) const {
    const auto it = firstIndexOfKey_.find(key);
    return it == firstIndexOfKey_.end() ? -1 : it->second;
}

int TqxPDFObjectStore::IndexOf(int32_t documentID, int32_t objectNumber, int32_t generationNumber) const {
    return IndexOfKey(KeyOf(documentID, objectNumber, generationNumber));
}

TqxPDFIndirectObject* TqxPDFObjectStore::GetObject(int index) const {
    return static_cast<TqxPDFIndirectObject*>(objects_.GetObject(index));
}

TqxPDFIndirectObject* TqxPDFObjectStore::Find(const TqxPDFObject* obj) const {
    int index = -1;
    if (const auto* ref = As<TqxPDFIndirectReference>(obj)) {
        index = IndexOf(ref->DocumentID, ref->ObjectNumber, ref->GenerationNumber);
    } else if (const auto* indirect = As<TqxPDFIndirectObject>(obj)) {
        index = IndexOf(indirect->DocumentID, indirect->ObjectNumber, indirect->GenerationNumber);
    }
    return index < 0 ? nullptr : GetObject(index);
}

TqxPDFObject* TqxPDFObjectStore::FollowReferences(TqxPDFObject* obj) const {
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
    if (!obj) return nullptr;
    if (T* result = As<T>(obj)) return result;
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
    const auto* value = As<TqxPDFBooleanObject>(PrefsDict->GetValue(key));
    return value && value->Value;
}

void TqxPDFViewerPreferences::SetFlag(std::string_view key, bool value) {
    if (value)
        PrefsDict->SetBoolean(key, true);
    else
        PrefsDict->Remove(key);
}

std::string TqxPDFViewerPreferences::GetDictionaryText() const {
    static constexpr std::array<std::string_view, 12> kKeys = {
        "/HideToolbar", "/HideMenubar",           "/HideWindowUI", "/FitWindow",
        "/CenterWindow", "/DisplayDocTitle",      "/NonFullScreenPageMode", "/Direction",
        "/ViewArea",    "/ViewClip",              "/PrintArea",    "/PrintClip"};
    if (!PrefsDict) return {};
    std::string lines;
    for (std::string_view key : kKeys) {
        const TqxPDFObject* value = PrefsDict->GetValue(key);
        std::string text;
        if (const auto* flag = As<TqxPDFBooleanObject>(value); flag && flag->Value)
            text = "true";
        else if (const auto* name = As<TqxPDFNameObject>(value))
            text = name->Value;
        if (text.empty()) continue;
        lines.append(key).append(" ").append(text).append("\r\n");
    }
    if (lines.empty()) return {};
    return "<<\r\n" + lines + ">>";
}

}  // namespace qx
