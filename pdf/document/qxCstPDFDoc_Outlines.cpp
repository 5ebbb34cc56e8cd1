// Outline reading into TqxPDFOutline items, and the rebuild at every save.
#include <array>
#include <unordered_set>

#include "qxCstPDFDoc.h"
#include "qxObjectErrors.h"

namespace qx {

namespace {

// Outline trees nest a few levels; deeper items are cut off with a warning.
constexpr int kMaxOutlineDepth = 256;

[[noreturn]] void UnexpectedError() { throw qxPDFUtils::EUnexpectedError("Unexpected Error"); }

std::unique_ptr<TqxPDFIndirectReference> ReferenceTo(const TqxPDFIndirectObject& object) {
    return std::make_unique<TqxPDFIndirectReference>(object.DocumentID, object.ObjectNumber, object.GenerationNumber);
}

// The number of the item a link entry names (0 when it is no reference); the
// entry goes, since the links are rebuilt at every save.
int32_t TakeLink(TqxPDFDictObject& dict, std::string_view key) {
    const auto* reference = As<TqxPDFIndirectReference>(dict.GetValue(key));
    int32_t number = reference ? reference->ObjectNumber : 0;
    dict.Remove(key);
    return number;
}

}  // namespace

TqxPDFOutline::TqxPDFOutline(TqxCustomPDFDocument& document, int32_t documentID, int32_t objectNumber,
                             uint16_t generationNumber, std::unique_ptr<TqxPDFObject> value)
    : TqxPDFIndirectObject(documentID, objectNumber, generationNumber, std::move(value)), Document(document) {}

// Siblings and children are freed one by one: a long chain freed through
// the owning pointers would recurse once per item.
TqxPDFOutline::~TqxPDFOutline() {
    std::vector<std::unique_ptr<TqxPDFOutline>> pending;
    if (FirstChild) pending.push_back(std::move(FirstChild));
    if (Next) pending.push_back(std::move(Next));
    while (!pending.empty()) {
        std::unique_ptr<TqxPDFOutline> item = std::move(pending.back());
        pending.pop_back();
        if (item->FirstChild) pending.push_back(std::move(item->FirstChild));
        if (item->Next) pending.push_back(std::move(item->Next));
    }
}

// ---------------------------------------------------------------------------
// Reading

void TqxCustomPDFDocument::ReadOutlines(TqxPDFDictObject& catalog) {
    const auto* root = As<TqxPDFIndirectReference>(catalog.GetValue("/Outlines"));
    if (!root) return;

    // Depth-first: an item, then its children, then its next sibling, as
    // the links lead; an explicit stack keeps long chains off the call stack.
    struct Pending {
        int32_t number;
        TqxPDFOutline* parent;
        TqxPDFOutline* prev;
        std::unique_ptr<TqxPDFOutline>* slot;
        int depth;
    };
    std::vector<Pending> stack{{root->ObjectNumber, nullptr, nullptr, &OutlineRoot, 0}};
    std::unordered_set<int32_t> seen;
    while (!stack.empty()) {
        Pending current = stack.back();
        stack.pop_back();
        if (!seen.insert(current.number).second) {
            Warning(FormatMessage("Outline item %d is linked twice; the outline is cut there", current.number));
            continue;
        }
        if (current.depth > kMaxOutlineDepth) {
            Warning(FormatMessage("Outline item %d is nested too deep; the outline is cut there", current.number));
            continue;
        }
        int32_t first = 0, next = 0;
        *current.slot = ReadOutlineItem(current.number, current.parent, current.prev, first, next);
        TqxPDFOutline* item = current.slot->get();
        if (!item) continue;
        if (next > 0) stack.push_back({next, current.parent, item, &item->Next, current.depth});
        if (first > 0) stack.push_back({first, item, nullptr, &item->FirstChild, current.depth + 1});
    }
}

std::unique_ptr<TqxPDFOutline> TqxCustomPDFDocument::ReadOutlineItem(int32_t objectNumber, TqxPDFOutline* parent,
                                                                     TqxPDFOutline* prev, int32_t& first,
                                                                     int32_t& next) {
    // The item is rebuilt from a copy; an object that is already stored
    // (something else refers to it) stays in the store as it is.
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    TqxPDFIndirectObject* object = FetchObject(objectNumber, fresh);
    const auto* source = object ? As<TqxPDFDictObject>(object->Value.get()) : nullptr;
    if (!source) {
        Warning(FormatMessage("Outline item %d is not a dictionary; the outline is cut there", objectNumber));
        return nullptr;
    }
    std::unique_ptr<TqxPDFDictObject> dict = CloneOf(*source);

    const auto* count = As<TqxPDFIntegerObject>(dict->GetValue("/Count"));
    const bool closed = count && count->Value < 0;

    if (TqxPDFObject* title = dict->GetValue("/Title"); title && !title->IsString()) {
        if (auto loaded = LoadString(title))
            dict->SetValue("/Title", std::move(loaded));
        else
            dict->Remove("/Title");
    }

    ResolveDestEntry(*dict, "/Dest");

    if (TqxPDFObject* action = dict->GetValue("/A")) {
        if (auto* reference = As<TqxPDFIndirectReference>(action)) {
            std::unique_ptr<TqxPDFObject> copy = LoadObjectCopy(reference);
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

    for (std::string_view key : {"/Parent", "/Prev", "/Count", "/Last"}) dict->Remove(key);
    first = TakeLink(*dict, "/First");
    next = TakeLink(*dict, "/Next");

    std::unique_ptr<TqxPDFObject> value;
    if (dict->Count() > 0) value = std::move(dict);
    auto item = std::make_unique<TqxPDFOutline>(*this, object->DocumentID, object->ObjectNumber,
                                                object->GenerationNumber, std::move(value));
    item->Closed = closed;
    item->Parent = parent;
    item->Prev = prev;
    return item;
}

std::unique_ptr<TqxPDFObject> TqxCustomPDFDocument::ResolveOutlineDest(TqxPDFObject& value) {
    std::unique_ptr<TqxPDFObject> found;
    if (auto* string = As<TqxPDFStringObject>(&value))
        found = FindNamedDestination(string->GetContent());
    else if (auto* name = As<TqxPDFNameObject>(&value))
        found = FindNamedDestination(name->GetBareName());
    else if (value.IsArray())
        return value.Clone();
    else
        UnexpectedError();
    return found ? std::move(found) : value.Clone();
}

// A destination given by name, or by reference to a name or an array,
// becomes the explicit array.
void TqxCustomPDFDocument::ResolveDestEntry(TqxPDFDictObject& dict, std::string_view key) {
    TqxPDFObject* dest = dict.GetValue(key);
    if (!dest || dest->IsArray()) return;
    if (auto* reference = As<TqxPDFIndirectReference>(dest)) {
        if (auto target = LoadObjectCopy(reference)) dict.SetValue(key, ResolveOutlineDest(*target));
    } else if (dest->IsString() || dest->IsName()) {
        dict.SetValue(key, ResolveOutlineDest(*dest));
    }
}

void TqxCustomPDFDocument::PrepareOutlineAction(TqxPDFDictObject& action) {
    ResolveDestEntry(action, "/D");
    LoadReferencedObjects(action.GetValue("/URI"));
    if (const auto* type = As<TqxPDFNameObject>(action.GetValue("/S"))) {
        if (type->Value == "/GoToR") {
            LoadReferencedObjects(action.GetValue("/F"));
            LoadReferencedObjects(action.GetValue("/D"));
        } else if (type->Value == "/Launch") {
            LoadReferencedObjects(action.GetValue("/F"));
        } else if (type->Value == "/GoTo") {
            LoadReferencedObjects(action.GetValue("/D"));
        }
    }
    LoadReferencedObjects(action.GetValue("/JavaScript"));
}

// ---------------------------------------------------------------------------
// Rebuilding at save time

void TqxCustomPDFDocument::BuildOutlines(TqxPDFObjectStore& saveObjects) {
    if (!OutlineRoot) return;
    if (OutlineRoot->ObjectNumber == 0) {
        OutlineRoot->DocumentID = DocumentID();
        OutlineRoot->ObjectNumber = ObjectStore->GetNextObjectNumber();
    }
    auto dict = std::make_unique<TqxPDFDictObject>();
    int count = 0;
    if (OutlineRoot->FirstChild) {
        std::unique_ptr<TqxPDFIndirectReference> last;
        if (auto first = BuildOutlineItem(saveObjects, OutlineRoot.get(), nullptr, count, last,
                                          OutlineRoot->FirstChild.get())) {
            dict->AddValue("/First", std::move(first));
            dict->AddValue("/Last", std::move(last));
        }
    }
    dict->AddInteger("/Count", count);
    saveObjects.Add(std::make_unique<TqxPDFIndirectObject>(OutlineRoot->DocumentID, OutlineRoot->ObjectNumber,
                                                           OutlineRoot->GenerationNumber, true, std::move(dict)));
    Catalog->Outlines = ReferenceTo(*OutlineRoot);
}

bool TqxCustomPDFDocument::TargetsUnwrittenPage(const TqxPDFObject& dest) {
    const auto* array = As<TqxPDFArrayObject>(&dest);
    const TqxPDFObject* target = array ? array->GetItem(0) : nullptr;
    if (!target) return false;
    if (const auto* page = As<TqxPDFIndirectReference>(target)) {
        const TqxPDFIndirectObject* object = ObjectStore->Find(page);
        return object && object->UseCount == 0;
    }
    if (!target->IsNull()) Warning("Expected Page Indirect Reference in Outline Destination!");
    return false;
}

// Builds the chain of siblings that starts at `item` and returns a reference
// to its first written item, or none when every item of the chain is dropped.
// The items enter saveObjects last sibling first, each after its
// descendants, which fixes the numbers the writer gives them.
std::unique_ptr<TqxPDFIndirectReference> TqxCustomPDFDocument::BuildOutlineItem(
    TqxPDFObjectStore& saveObjects, TqxPDFOutline* parent, TqxPDFOutline* prev, int& count,
    std::unique_ptr<TqxPDFIndirectReference>& last, TqxPDFOutline* item) {
    struct Built {
        TqxPDFOutline* item;
        std::unique_ptr<TqxPDFDictObject> dict;
    };
    std::vector<Built> chain;
    for (TqxPDFOutline* current = item; current; current = current->Next.get()) {
        if (current->ObjectNumber == 0) {
            current->DocumentID = DocumentID();
            current->ObjectNumber = ObjectStore->GetNextObjectNumber();
        }
        const auto* source = As<TqxPDFDictObject>(current->Value.get());
        auto dict = std::make_unique<TqxPDFDictObject>();
        if (const TqxPDFObject* dest = source ? source->GetValue("/Dest") : nullptr) {
            if (TargetsUnwrittenPage(*dest)) {
                current->FirstChild.reset();  // an item whose page is not written goes with its children
                continue;
            }
            dict->AddValue("/Dest", dest->Clone());
        }
        if (source) {
            if (const TqxPDFObject* title = source->GetValue("/Title")) dict->AddValue("/Title", title->Clone());
            if (const auto* color = As<TqxPDFArrayObject>(ObjectStore->Resolve(source->GetValue("/C"))))
                dict->AddValue("/C", color->Clone());
            if (const TqxPDFObject* flags = source->GetValue("/F")) dict->AddValue("/F", flags->Clone());
            if (const TqxPDFObject* action = source->GetValue("/A")) dict->AddValue("/A", action->Clone());
        }
        ++count;
        dict->AddValue("/Parent", ReferenceTo(*parent));
        TqxPDFOutline* previous = chain.empty() ? prev : chain.back().item;
        if (previous) dict->AddValue("/Prev", ReferenceTo(*previous));
        chain.push_back({current, std::move(dict)});
    }
    if (chain.empty()) return nullptr;

    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].dict->AddValue("/Next", ReferenceTo(*chain[i + 1].item));
    last = ReferenceTo(*chain.back().item);

    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TqxPDFOutline* current = it->item;
        if (current->FirstChild) {
            int children = 0;
            std::unique_ptr<TqxPDFIndirectReference> childLast;
            if (auto first = BuildOutlineItem(saveObjects, current, nullptr, children, childLast,
                                              current->FirstChild.get())) {
                it->dict->AddValue("/First", std::move(first));
                it->dict->AddValue("/Last", std::move(childLast));
                it->dict->AddInteger("/Count", current->Closed ? -children : children);
            }
        }
        saveObjects.Add(std::make_unique<TqxPDFIndirectObject>(current->DocumentID, current->ObjectNumber,
                                                               current->GenerationNumber, true, std::move(it->dict)));
    }
    return ReferenceTo(*chain.front().item);
}

// ---------------------------------------------------------------------------

TqxPDFIndirectObject* TqxCustomPDFDocument::LoadObject(int32_t objectNumber) {
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    TqxPDFIndirectObject* object = FetchObject(objectNumber, fresh);
    if (!object) return nullptr;
    object->IncUseCount();
    if (fresh) ObjectStore->Add(std::move(fresh));
    return object;
}

}  // namespace qx
