// Outline reading into TqxPDFOutline items.
#include "qxModelReader.h"

#include <unordered_set>

#include "qxObjectErrors.h"

namespace qx {

namespace {

// Outline trees nest a few levels; deeper items are cut off with a warning.
constexpr int kMaxOutlineDepth = 256;

// Thrown for an action or destination of a kind the outline reading cannot rebuild.
[[noreturn]] void UnexpectedError() { throw qxPDFUtils::EUnexpectedError("Unexpected Error"); }

// The number of the item a link entry names (0 when it is no reference); the
// entry goes, since the links are rebuilt at every save.
int32_t TakeLink(TqxPDFDictObject& dict, std::string_view key) {
    // A direct value or a missing key gives 0, which the caller treats as no link.
    const auto* reference = As<TqxPDFIndirectReference>(dict.GetValue(key));
    int32_t number = reference ? reference->ObjectNumber : 0;
    dict.Remove(key);
    return number;
}

}  // namespace

void TqxModelReader::ReadOutlines(TqxPDFDictObject& catalog) {
    // Only an indirect /Outlines is read; a direct dictionary leaves OutlineRoot as it was.
    const auto* root = As<TqxPDFIndirectReference>(catalog.GetValue("/Outlines"));
    if (!root) return;

    // Depth-first: an item, then its children, then its next sibling, as
    // the links lead; an explicit stack keeps long chains off the call stack.
    struct Pending {
        int32_t number;
        TqxPDFOutline* parent;
        TqxPDFOutline* prev;
        // Where the built item goes: model_.OutlineRoot, or the FirstChild or Next of an item
        // already built; those items live on the heap, so the address stays valid while the stack
        // grows.
        std::unique_ptr<TqxPDFOutline>* slot;
        int depth;
    };
    std::vector<Pending> stack{{root->ObjectNumber, nullptr, nullptr, &model_.OutlineRoot, 0}};
    std::unordered_set<int32_t> seen;
    while (!stack.empty()) {
        Pending current = stack.back();
        stack.pop_back();
        // A number met again is skipped, which breaks loops and shared items; its slot stays
        // empty, so the chain ends there.
        if (!seen.insert(current.number).second) {
            Warning(FormatMessage("Outline item %d is linked twice; the outline is cut there", current.number));
            continue;
        }
        // The root is depth 0 and each /First adds one, so items at depth 257 are cut.
        if (current.depth > kMaxOutlineDepth) {
            Warning(FormatMessage("Outline item %d is nested too deep; the outline is cut there", current.number));
            continue;
        }
        int32_t first = 0, next = 0;
        *current.slot = ReadOutlineItem(current.number, current.parent, current.prev, first, next);
        TqxPDFOutline* item = current.slot->get();
        // A failed item leaves its slot null, which ends its chain and means its children are
        // never read.
        if (!item) continue;
        if (next > 0) stack.push_back({next, current.parent, item, &item->Next, current.depth});
        // The child is pushed last so it is popped first: a whole subtree is read before the next
        // sibling.
        if (first > 0) stack.push_back({first, item, nullptr, &item->FirstChild, current.depth + 1});
    }
}

std::unique_ptr<TqxPDFOutline> TqxModelReader::ReadOutlineItem(int32_t objectNumber, TqxPDFOutline* parent,
                                                                     TqxPDFOutline* prev, int32_t& first,
                                                                     int32_t& next) {
    // The item is rebuilt from a copy; an object that is already stored
    // (something else refers to it) stays in the store as it is.
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    // fresh owns any newly loaded object and lives until return, so object stays usable for the
    // numbers read below.
    TqxPDFIndirectObject* object = loader_.FetchObject(objectNumber, fresh);
    const auto* source = object ? As<TqxPDFDictObject>(object->Value.get()) : nullptr;
    if (!source) {
        Warning(FormatMessage("Outline item %d is not a dictionary; the outline is cut there", objectNumber));
        return nullptr;
    }
    std::unique_ptr<TqxPDFDictObject> dict = CloneOf(*source);

    const auto* count = As<TqxPDFIntegerObject>(dict->GetValue("/Count"));
    // A negative /Count marks an item whose children are hidden.
    const bool closed = count && count->Value < 0;

    // A title given by reference becomes the loaded string, or is dropped when nothing loads.
    if (TqxPDFObject* title = dict->GetValue("/Title"); title && !title->IsString()) {
        if (auto loaded = LoadString(title))
            dict->SetValue("/Title", std::move(loaded));
        else
            dict->Remove("/Title");
    }

    ResolveDestEntry(*dict, "/Dest");

    if (TqxPDFObject* action = dict->GetValue("/A")) {
        // A referenced action becomes a direct copy inside the item, and it must be a dictionary
        // or reading throws.
        if (auto* reference = As<TqxPDFIndirectReference>(action)) {
            std::unique_ptr<TqxPDFObject> copy = loader_.LoadObjectCopy(reference);
            auto* actionDict = As<TqxPDFDictObject>(copy.get());
            if (!actionDict) UnexpectedError();
            PrepareOutlineAction(*actionDict);
            dict->SetValue("/A", std::move(copy));
        } else if (auto* actionDict = As<TqxPDFDictObject>(action)) {
            PrepareOutlineAction(*actionDict);
        } else {
            UnexpectedError();
        }
    }

    // The links are rebuilt from the tree at save, so they go; /First and /Next are read as they
    // are removed.
    for (std::string_view key : {"/Parent", "/Prev", "/Count", "/Last"}) dict->Remove(key);
    first = TakeLink(*dict, "/First");
    next = TakeLink(*dict, "/Next");

    std::unique_ptr<TqxPDFObject> value;
    // An item whose dictionary ends up empty holds no value.
    if (dict->Count() > 0) value = std::move(dict);
    auto item = std::make_unique<TqxPDFOutline>(object->DocumentID, object->ObjectNumber,
                                                object->GenerationNumber, std::move(value));
    item->Closed = closed;
    item->Parent = parent;
    item->Prev = prev;
    return item;
}

std::unique_ptr<TqxPDFObject> TqxModelReader::ResolveOutlineDest(TqxPDFObject& value) {
    std::unique_ptr<TqxPDFObject> found;
    // Strings and names are looked up among the named destinations; an unknown one is kept as it
    // stands, an array is copied, and any other kind throws, a dictionary target included.
    if (auto* string = As<TqxPDFStringObject>(&value))
        found = model_.FindNamedDestination(string->GetContent());
    else if (auto* name = As<TqxPDFNameObject>(&value))
        found = model_.FindNamedDestination(name->GetBareName());
    else if (value.IsArray())
        return value.Clone();
    else
        UnexpectedError();
    return found ? std::move(found) : value.Clone();
}

// A destination given by name, or by reference to a name or an array,
// becomes the explicit array.
void TqxModelReader::ResolveDestEntry(TqxPDFDictObject& dict, std::string_view key) {
    TqxPDFObject* dest = dict.GetValue(key);
    // A missing destination or an explicit array needs nothing.
    if (!dest || dest->IsArray()) return;
    if (auto* reference = As<TqxPDFIndirectReference>(dest)) {
        // A reference that does not load leaves the entry as it was.
        if (auto target = loader_.LoadObjectCopy(reference)) dict.SetValue(key, ResolveOutlineDest(*target));
    } else if (dest->IsString() || dest->IsName()) {
        dict.SetValue(key, ResolveOutlineDest(*dest));
    }
}

void TqxModelReader::PrepareOutlineAction(TqxPDFDictObject& action) {
    ResolveDestEntry(action, "/D");
    // The keys this action type uses have their references loaded, so what they point at comes
    // along with the copied action.
    loader_.LoadReferencedObjects(action.GetValue("/URI"));
    if (const auto* type = As<TqxPDFNameObject>(action.GetValue("/S"))) {
        if (type->Value == "/GoToR") {
            loader_.LoadReferencedObjects(action.GetValue("/F"));
            loader_.LoadReferencedObjects(action.GetValue("/D"));
        } else if (type->Value == "/Launch") {
            loader_.LoadReferencedObjects(action.GetValue("/F"));
        } else if (type->Value == "/GoTo") {
            loader_.LoadReferencedObjects(action.GetValue("/D"));
        }
    }
    loader_.LoadReferencedObjects(action.GetValue("/JavaScript"));
}


}  // namespace qx
