// Reading the document model: catalog, page tree, named destinations, names.
#include "qxModelReader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "qxCstPDFDocErrors.h"
#include "qxObjectErrors.h"

namespace qx {

namespace {

using qxCstPDFDoc::EPDFFileCorruptedError;

// Deeper page trees are refused: real ones have a handful of levels, and
// the walk recurses once per level.
constexpr int kMaxPageTreeDepth = 256;

// Page attributes a page takes from its ancestors when it has none of its own.
constexpr std::array<std::string_view, 4> kInheritedKeys = {"/Rotate", "/MediaBox", "/Resources", "/CropBox"};
// Catalog entries the writer writes from its own fields, and the two that a
// rewritten file invalidates; every other entry is kept as it is.
constexpr std::array<std::string_view, 13> kCatalogKeysNotKept = {
    "/Type", "/Pages", "/PageMode", "/PageLayout", "/ViewerPreferences", "/Metadata", "/AcroForm",
    "/OpenAction", "/AA", "/Names", "/Outlines", "/Perms", "/Version"};

// What the Load operations found, as T; none for none and for another kind.
template <class T>
T* OfKind(TqxPDFObject* found) {
    // A null pointer and a value of any other kind both give nullptr; the static_cast is reached
    // only after the kind check has passed.
    return found && found->ObjectType() == T::Kind ? static_cast<T*>(found) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading values of the kinds the model expects

void TqxModelReader::PassOver(const TqxPDFObject& found, std::string_view expected, std::string_view where) {
    // The message reads "<type name> where a dictionary (/Dests) was expected; passed over", and
    // the parenthesised part is left out when where is empty.
    std::string message = std::string(found.GetObjectTypeName()) + " where " + std::string(expected);
    if (!where.empty()) message += " (" + std::string(where) + ")";
    Warning(message + " was expected; passed over");
}

// An absent entry and an unresolvable reference both give a null Object with WrongKind false. Only
// a value found but of another kind sets WrongKind and warns.
TqxLoaded<TqxPDFArrayObject> TqxModelReader::LoadArray(TqxPDFObject* object, bool keep) {
    TqxLoaded<TqxPDFArrayObject> result;
    // With keep false, an object read from the file ends up in result.Owner, so the returned
    // pointer stays valid only as long as the caller holds the TqxLoaded.
    TqxPDFObject* found = loader_.FollowReferences(object, keep, result.Owner);
    result.Object = OfKind<TqxPDFArrayObject>(found);
    result.WrongKind = found && !result.Object;
    if (result.WrongKind) PassOver(*found, "an array");
    return result;
}

TqxLoaded<TqxPDFDictObject> TqxModelReader::LoadDict(TqxPDFObject* object, bool keep) {
    TqxLoaded<TqxPDFDictObject> result;
    TqxPDFObject* found = loader_.FollowReferences(object, keep, result.Owner);
    result.Object = OfKind<TqxPDFDictObject>(found);
    result.WrongKind = found && !result.Object;
    if (result.WrongKind) PassOver(*found, "a dictionary");
    return result;
}

// The copy is taken while owner, which may hold the object found, is still alive. Owner is
// destroyed only after the return value has been built.
std::unique_ptr<TqxPDFStringObject> TqxModelReader::LoadString(TqxPDFObject* object) {
    std::unique_ptr<TqxPDFIndirectObject> owner;
    TqxPDFObject* found = loader_.FollowReferences(object, false, owner);
    auto* string = OfKind<TqxPDFStringObject>(found);
    if (found && !string) PassOver(*found, "a string");
    return string ? CloneOf(*string) : nullptr;
}

std::unique_ptr<TqxPDFNameObject> TqxModelReader::LoadName(TqxPDFObject* object) {
    std::unique_ptr<TqxPDFIndirectObject> owner;
    TqxPDFObject* found = loader_.FollowReferences(object, false, owner);
    auto* name = OfKind<TqxPDFNameObject>(found);
    if (found && !name) PassOver(*found, "a name");
    return name ? CloneOf(*name) : nullptr;
}

// The use count goes up whether the object came from the store or from the file. Only a freshly
// read object is handed over to the store.
TqxPDFIndirectObject* TqxModelReader::LoadObject(int32_t objectNumber) {
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    TqxPDFIndirectObject* object = loader_.FetchObject(objectNumber, fresh);
    if (!object) return nullptr;
    object->IncUseCount();
    if (fresh) model_.ObjectStore->Add(std::move(fresh));
    return object;
}

// ---------------------------------------------------------------------------
// The whole read

TqxModelReader::TqxModelReader(TqxDocumentModel& model, TqxDocumentLoader& loader, int32_t documentID,
                               const TqxLoadEvents& events, bool structureOnly)
    : model_(model), loader_(loader), documentID_(documentID), events_(events), structureOnly_(structureOnly) {}

// Each event is optional, so a missing callback makes Warning, Status and Progress do nothing.
void TqxModelReader::Warning(const std::string& message) const {
    if (events_.Warning) events_.Warning(message);
}

void TqxModelReader::Status(const std::string& message) const {
    if (events_.Status) events_.Status(message);
}

void TqxModelReader::Progress(int percentage) const {
    if (events_.Progress) events_.Progress(percentage);
}

void TqxModelReader::Read() {
    // Every object the writer needs is in the store once the model is read,
    // so the reader goes whatever happens.
    struct ReleaseReader {
        // The destructor runs on every exit: normal return, the structure-only return and any
        // exception. The loader therefore lets go of the file once.
        TqxDocumentLoader& loader;
        ~ReleaseReader() { loader.ReleaseReader(); }
    } releaseReader{loader_};

    // The information dictionary is taken over before the catalog is fetched, so it is kept even
    // when the catalog then fails.
    if (!structureOnly_) TakeOverInfoDictionary();

    const int32_t root = model_.Trailer->RootObjectNumber;
    std::unique_ptr<TqxPDFIndirectObject> freshCatalog;
    TqxPDFDictObject* catalog = nullptr;
    try {
        // The catalog is not stored; freshCatalog frees it when Read returns. That is why
        // everything the model keeps from it is a clone.
        TqxPDFIndirectObject* catalogObject = loader_.FetchObject(root, freshCatalog);
        catalog = catalogObject ? As<TqxPDFDictObject>(catalogObject->Value.get()) : nullptr;
        if (!catalog)
            throw EPDFFileCorruptedError(FormatMessage("The catalog (object %d) is missing or not a dictionary", root));
    } catch (Exception& error) {
        error.SetObjectNumberIfUnknown(root);
        throw;
    }
    // An entry whose value is null counts as absent. The writer writes a
    // reference to an object it leaves out as null, so its own files have them.
    for (int i = catalog->Count() - 1; i >= 0; --i)
        if (const TqxPDFObject* value = catalog->GetValueAt(i); !value || value->IsNull()) catalog->Delete(i);
    // In structure-only mode every object header is checked before the page tree is walked. No
    // catalog entry is kept, so page mode and layout stay pmNone and plNone.
    if (structureOnly_) {
        loader_.CheckObjectHeaders();
        ReadPageTreeOf(*catalog);
        return;
    }
    ReadCatalogEntries(*catalog);
}

// Only a /Pages value that is a reference is accepted; a direct dictionary there fails like a
// missing one.
void TqxModelReader::ReadPageTreeOf(const TqxPDFDictObject& catalog) {
    auto* pages = As<TqxPDFIndirectReference>(catalog.GetValue("/Pages"));
    try {
        if (!pages) throw EPDFFileCorruptedError("The catalog's /Pages is missing or not a reference");
        ReadPageTree(pages->ObjectNumber, nullptr);
    } catch (const Exception& error) {
        // A file read from its objects whose page tree is lost keeps the
        // pages that are left, in file order, as other readers show them.
        if (!loader_.Repairing() || loader_.PageCandidates().empty()) throw;
        Warning(std::string("page tree rebuilt from the pages found (") + error.what() + ")");
        // Pages added before the failure are dropped so that no page appears twice. The candidates
        // are then read at depth 1 without inherited attributes, sharing one visited list.
        model_.PageList.clear();
        std::vector<int32_t> visitedNodes;
        for (int32_t number : loader_.PageCandidates()) ReadPageTreeNode(number, nullptr, visitedNodes, 1);
    }
}

void TqxModelReader::TakeOverInfoDictionary() {
    // An information dictionary that the object-stream reading took over
    // already, or that is no dictionary at all, is left alone: the writer
    // writes a fresh one then.
    if (!model_.Trailer->Info || model_.Information->InfoDict().Count() > 0) return;
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    // The fetched info object itself is not stored; only the clone made below is kept, and the
    // rest is freed at return.
    TqxPDFIndirectObject* info = loader_.FetchObject(model_.Trailer->Info->ObjectNumber, fresh);
    const auto* dict = info ? As<TqxPDFDictObject>(info->Value.get()) : nullptr;
    if (!dict) return;
    model_.Information->SetInfoDict(CloneOf(*dict));
    // Values given by reference are written with the dictionary as object 2.
    loader_.LoadReferencedObjects(&model_.Information->InfoDict());
}

void TqxModelReader::ReadCatalogEntries(TqxPDFDictObject& catalog) {
    // A missing /PageMode or /PageLayout, or one that is not a name, leaves the value at None.
    auto mode = LoadName(catalog.GetValue("/PageMode"));
    pageMode_ = mode ? PageModeOfName(mode->Value) : TqxPageMode::pmNone;
    auto layout = LoadName(catalog.GetValue("/PageLayout"));
    pageLayout_ = layout ? PageLayoutOfName(layout->Value) : TqxPageLayout::plNone;

    // The clone is taken before prefs, and with it any owner of the dictionary read from the file,
    // goes out of scope.
    if (TqxLoaded<TqxPDFDictObject> prefs = LoadDict(catalog.GetValue("/ViewerPreferences"), false); prefs.Object)
        model_.Catalog->ViewerPreferences->PrefsDict = CloneOf(*prefs.Object);

    if (TqxPDFObject* metadata = catalog.GetValue("/Metadata")) {
        // Unlike the other entries, a direct /Metadata is not passed over; it fails the whole
        // read.
        if (!metadata->IsIndirectReference()) throw EPDFFileCorruptedError("The catalog's /Metadata is not a reference");
        // Referenced objects are loaded first, so the cloned reference points at objects that will
        // be in the store.
        loader_.LoadReferencedObjects(metadata);
        model_.Catalog->Metadata = metadata->Clone();
    }

    Progress(10);
    Status("Traversing Pages...");
    ReadPageTreeOf(catalog);
    Progress(75);

    if (TqxPDFObject* dests = catalog.GetValue("/Dests")) {
        Status("Processing Destinations");
        // Named destinations come from a referenced dictionary or one given directly in the
        // catalog. /Dests is also kept as an entry, because it is not in kCatalogKeysNotKept.
        if (auto* reference = As<TqxPDFIndirectReference>(dests))
            ReadDests(reference->ObjectNumber);
        else if (auto* dict = As<TqxPDFDictObject>(dests))
            ReadDests(*dict);
        else
            PassOver(*dests, "a dictionary", "/Dests");
    }
    Progress(30);

    Status("Processing Annotations...");
    for (TqxPDFIndirectObject* page : model_.PageList)
        loader_.LoadReferencedObjects(As<TqxPDFDictObject>(page->Value.get())->GetValue("/Annots"));
    Progress(90);

    if (TqxPDFObject* form = catalog.GetValue("/AcroForm")) {
        model_.Catalog->AcroForm = form->Clone();
        // A direct form is read through the clone kept in the catalog record, not through the
        // catalog itself, because the catalog is freed when Read returns.
        if (auto* reference = As<TqxPDFIndirectReference>(form))
            ReadAcroForm(reference->ObjectNumber);
        else if (auto* dict = As<TqxPDFDictObject>(model_.Catalog->AcroForm.get()))
            ReadAcroForm(*dict);
        else
            PassOver(*form, "a dictionary", "/AcroForm");
        Status("AcroForms Processed");
    }

    if (TqxPDFObject* action = catalog.GetValue("/OpenAction")) {
        loader_.LoadReferencedObjects(action);
        model_.Catalog->OpenAction = action->Clone();
    }
    if (TqxPDFObject* actions = catalog.GetValue("/AA")) {
        loader_.LoadReferencedObjects(actions);
        model_.Catalog->AdditionalActions = actions->Clone();
    }

    if (TqxPDFObject* names = catalog.GetValue("/Names")) {
        Status("Processing Name Tree...");
        model_.Catalog->Names = names->Clone();
        // As with /AcroForm, a direct /Names dictionary is read through the kept clone, so its
        // loaded references belong to what the writer writes.
        if (auto* reference = As<TqxPDFIndirectReference>(names))
            ReadNames(reference->ObjectNumber);
        else if (auto* dict = As<TqxPDFDictObject>(model_.Catalog->Names.get()))
            ReadNames(*dict);
        else
            PassOver(*names, "a dictionary", "/Names");
    }

    Progress(60);
    Status("Reading Outlines...");
    if (catalog.GetValue("/Outlines")) ReadOutlines(catalog);
    KeepOtherCatalogEntries(catalog);
    Progress(100);
}

void TqxModelReader::KeepOtherCatalogEntries(TqxPDFDictObject& catalog) {
    TqxPDFDictObject& kept = *model_.Catalog->OtherEntries;
    // Example: for keys /Type, /Lang, /Lang, /MarkInfo, the /Type entry is skipped, the first
    // /Lang is kept, the second /Lang is skipped and /MarkInfo is kept.
    for (int i = 0; i < catalog.Count(); ++i) {
        const std::string& key = catalog.GetKey(i)->Value;
        if (std::find(kCatalogKeysNotKept.begin(), kCatalogKeysNotKept.end(), key) != kCatalogKeysNotKept.end()) continue;
        if (kept.IndexOf(key) >= 0) continue;  // a repeated key: the first one counts, as for every lookup
        loader_.LoadReferencedObjects(catalog.GetValueAt(i));
        kept.AddValue(key, catalog.GetValueAt(i)->Clone());
    }
}

// ---------------------------------------------------------------------------
// Page tree

void TqxModelReader::ReadPageTree(int32_t objectNumber, const TqxPDFDictObject* inherited) {
    // One visited list serves the whole walk from the root, which starts at depth 0.
    std::vector<int32_t> visitedNodes;
    ReadPageTreeNode(objectNumber, inherited, visitedNodes, 0);
}

void TqxModelReader::ReadPageTreeNode(int32_t objectNumber, const TqxPDFDictObject* inherited,
                                      std::vector<int32_t>& visitedNodes, int depth) {
    try {
        // Because the innermost call tags the error first, a failure at page 9 under node 5 under
        // root 1 reports 9. The outer calls find the number already set.
        ReadPageTreeNodeOf(objectNumber, inherited, visitedNodes, depth);
    } catch (Exception& error) {
        error.SetObjectNumberIfUnknown(objectNumber);  // the innermost node that failed
        throw;
    }
}

void TqxModelReader::ReadPageTreeNodeOf(int32_t objectNumber, const TqxPDFDictObject* inherited,
                                        std::vector<int32_t>& visitedNodes, int depth) {
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    TqxPDFIndirectObject* object = loader_.FetchObject(objectNumber, fresh);
    auto* dict = object ? As<TqxPDFDictObject>(object->Value.get()) : nullptr;
    if (!dict) throw qxPDFUtils::EUnexpectedError("Unexpected Error");
    // The returned view refers to the node's own /Type name, so it is valid only while dict lives,
    // that is, while fresh or the store holds it.
    const std::string_view kind = PageTreeNodeKind(*dict, objectNumber);

    if (kind == "/Pages") {
        // A node reached twice would repeat its pages (and loop for a cycle).
        if (std::find(visitedNodes.begin(), visitedNodes.end(), objectNumber) != visitedNodes.end())
            throw EPDFFileCorruptedError(FormatMessage("Page tree node %d is reached twice", objectNumber));
        // /Pages nodes are allowed at depths 0 to 255. The check is never made for a page, so a
        // page at depth 256 is still read.
        if (depth == kMaxPageTreeDepth)
            throw EPDFFileCorruptedError(FormatMessage("Page tree deeper than %d levels", kMaxPageTreeDepth));
        visitedNodes.push_back(objectNumber);

        TqxLoaded<TqxPDFArrayObject> kids = LoadArray(dict->GetValue("/Kids"), false);
        // Pages that cannot be found are not passed over: the tree is then
        // rebuilt from the pages themselves, if it can be.
        if (kids.WrongKind)
            throw EPDFFileCorruptedError(FormatMessage("Page tree node %d has /Kids that is not an array", objectNumber));
        // Each node works on its own copy, so values it adds never reach its siblings' subtrees.
        std::unique_ptr<TqxPDFDictObject> inheritedHere = inherited ? CloneOf(*inherited) : nullptr;
        for (std::string_view key : kInheritedKeys) {
            if (TqxPDFObject* value = dict->GetValue(key)) {
                if (!inheritedHere) inheritedHere = std::make_unique<TqxPDFDictObject>();
                // A node's own value replaces the one it inherited. For example, root /Rotate 90
                // over a node with /Rotate 180 gives that node's pages 180.
                inheritedHere->SetValue(key, value->Clone());
            }
        }
        // A missing or unresolvable /Kids makes the node contribute no pages.
        for (int i = 0; kids.Object && i < kids.Object->Count(); ++i) {
            TqxPDFObject* item = kids.Object->GetItem(i);
            const int32_t kid = KidObjectNumber(item, objectNumber);
            ReadPageTreeNode(kid, inheritedHere.get(), visitedNodes, depth + 1);
        }
        // The fresh object of a /Pages node is freed here, never stored.
        return;  // page-tree nodes are not kept: the writer builds its own
    }

    // Only leaves reach this point. They are counted, and a page read from the file is kept in the
    // store.
    object->IncUseCount();
    if (fresh) model_.ObjectStore->Add(std::move(fresh));
    while (dict->IndexOf("/Parent") >= 0) dict->Remove("/Parent");
    while (dict->IndexOf("/B") >= 0) dict->Remove("/B");
    if (inherited) {
        for (int i = 0; i < inherited->Count(); ++i) {
            const std::string& key = inherited->GetKey(i)->Value;
            // An inherited attribute is added only where the page has none of its own, so a page's
            // own /Rotate 0 stays.
            if (dict->IndexOf(key) < 0) dict->AddValue(key, inherited->GetValueAt(i)->Clone());
        }
    }
    // Structure-only reading leaves referenced objects unloaded.
    for (int i = 0; i < dict->Count() && !structureOnly_; ++i) {
        const std::string& key = dict->GetKey(i)->Value;
        if (key != "/Annots" && key != "/B") loader_.LoadReferencedObjects(dict->GetValueAt(i));
    }
    model_.PageList.push_back(object);
}

// "/Pages" or "/Page": the node's /Type, or what it is by its /Kids when it
// has no /Type at all (as other readers take it). Any other type raises.
std::string_view TqxModelReader::PageTreeNodeKind(TqxPDFDictObject& node, int32_t objectNumber) {
    if (const TqxPDFObject* typeValue = node.GetValue("/Type")) {
        const auto* type = As<TqxPDFNameObject>(typeValue);
        // A node whose /Type is another name, or is not a name at all, fails.
        if (type && (type->Value == "/Pages" || type->Value == "/Page")) return type->Value;
        throw qxPDFUtils::EUnexpectedError("Unexpected Error");
    }
    const bool hasKids = As<TqxPDFArrayObject>(model_.ObjectStore->Resolve(node.GetValue("/Kids"))) != nullptr;
    Warning(FormatMessage("page tree node %d has no /Type; taken as ", objectNumber) +
            (hasKids ? "a node of pages" : "a page"));
    if (hasKids) return "/Pages";
    // Only a page is given a /Type; a /Pages node needs none, because it is not kept.
    node.SetValue("/Type", std::make_unique<TqxPDFNameObject>("/Page"));
    return "/Page";
}

// The object number of a page tree kid. A kid given directly, not by
// reference, becomes an object of its own under a number no object of the
// file uses.
int32_t TqxModelReader::KidObjectNumber(TqxPDFObject* kid, int32_t parentNumber) {
    if (auto* reference = As<TqxPDFIndirectReference>(kid)) return reference->ObjectNumber;
    auto* direct = As<TqxPDFDictObject>(kid);
    if (!direct)
        throw EPDFFileCorruptedError(FormatMessage("Page tree node %d has a kid that is not a reference", parentNumber));
    // The new object gets generation 0 and this document's id; the page tree walk then fetches it
    // by this number.
    const int32_t number = model_.ObjectStore->GetNextObjectNumber();
    Warning(FormatMessage("page tree node %d has a kid given directly", parentNumber) +
            FormatMessage("; made object %d", number));
    model_.ObjectStore->Add(std::make_unique<TqxPDFIndirectObject>(documentID_, number, 0, direct->Clone()));
    return number;
}

// ---------------------------------------------------------------------------
// Named destinations

TqxPDFDictObject* TqxModelReader::FetchCountedDict(int32_t objectNumber,
                                                          std::unique_ptr<TqxPDFIndirectObject>& fresh) {
    // The object is counted even when its value is not a dictionary. fresh stays with the caller,
    // who decides whether it is stored.
    TqxPDFIndirectObject* object = loader_.FetchObject(objectNumber, fresh);
    if (!object) return nullptr;
    object->IncUseCount();
    auto* dict = OfKind<TqxPDFDictObject>(object->Value.get());
    if (!dict && object->Value) PassOver(*object->Value, "a dictionary", FormatMessage("object %d", objectNumber));
    return dict;
}

void TqxModelReader::ReadDests(int32_t objectNumber) {
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    // The /Dests object itself is not stored: only copies of its arrays are kept, and fresh frees
    // it here.
    if (TqxPDFDictObject* dests = FetchCountedDict(objectNumber, fresh)) ReadDests(*dests);
}

void TqxModelReader::ReadDests(TqxPDFDictObject& dests) {
    for (int i = 0; i < dests.Count(); ++i) {
        std::unique_ptr<TqxPDFIndirectObject> owner;
        TqxPDFObject* value = loader_.FollowReferences(dests.GetValueAt(i), false, owner);
        TqxPDFObject* array = value;
        // A value may be the destination array itself or a dictionary whose /D holds it. Anything
        // else fails the read.
        if (auto* dict = As<TqxPDFDictObject>(value)) array = dict->GetValue("/D");
        if (!As<TqxPDFArrayObject>(array)) throw qxPDFUtils::EUnexpectedError("Unexpected PDF object encountered");
        auto copy = CloneOf(*As<TqxPDFArrayObject>(array));
        // The writer finds the page through this document's id.
        if (auto* page = As<TqxPDFIndirectReference>(copy->GetItem(0))) page->DocumentID = documentID_;
        model_.NamedDestinations.emplace_back(dests.GetKey(i)->GetBareName(), std::move(copy));
    }
}

void TqxModelReader::ReadNames(int32_t objectNumber) {
    std::unique_ptr<TqxPDFIndirectObject> fresh;
    // Here, unlike ReadDests, a freshly read names dictionary is stored once its destinations are
    // read, so the pointer stays valid for the reference loading after it.
    TqxPDFDictObject* dict = FetchCountedDict(objectNumber, fresh);
    if (!dict) return;
    ReadNamesDests(*dict);
    if (fresh) model_.ObjectStore->Add(std::move(fresh));
    loader_.LoadReferencedObjects(dict);
}

void TqxModelReader::ReadNames(TqxPDFDictObject& names) {
    ReadNamesDests(names);
    loader_.LoadReferencedObjects(&names);
}

void TqxModelReader::ReadNamesDests(TqxPDFDictObject& names) {
    TqxPDFObject* dests = names.GetValue("/Dests");
    if (!dests) return;
    if (auto* reference = As<TqxPDFIndirectReference>(dests)) {
        std::unique_ptr<TqxPDFIndirectObject> fresh;
        // The node is not stored, but fresh keeps it alive while ReadNameTree walks it.
        TqxPDFIndirectObject* node = loader_.FetchObject(reference->ObjectNumber, fresh);
        if (!node) return;
        node->IncUseCount();
        if (auto* dict = As<TqxPDFDictObject>(node->Value.get())) ReadNameTree(*dict);
    } else if (auto* dict = As<TqxPDFDictObject>(dests)) {
        ReadNameTree(*dict);
    } else {
        PassOver(*dests, "a dictionary", "/Dests of /Names");
    }
}

void TqxModelReader::ReadNameTree(TqxPDFDictObject& root) {
    // Depth-first in kid order with an explicit stack; a node met a second
    // time (a cycle) is not walked again.
    struct Pending {
        TqxPDFDictObject* node;
        std::unique_ptr<TqxPDFIndirectObject> owner;
    };
    std::vector<Pending> stack;
    // The root is never put in visited, since it may be given directly and have no number.
    stack.push_back({&root, nullptr});
    std::unordered_set<int32_t> visited;
    while (!stack.empty()) {
        Pending current = std::move(stack.back());
        stack.pop_back();
        if (TqxPDFArrayObject* kids = As<TqxPDFArrayObject>(current.node->GetValue("/Kids"))) {
            // Kids are pushed last to first, so the first kid is popped first and the walk keeps
            // kid order.
            for (int i = kids->Count() - 1; i >= 0; --i) {
                auto* kid = As<TqxPDFIndirectReference>(kids->GetItem(i));
                // Kids given directly, not by reference, are skipped, as are kids already pushed
                // once.
                if (!kid || !visited.insert(kid->ObjectNumber).second) continue;
                Pending next{nullptr, nullptr};
                // next.owner keeps a node read from the file alive until it is popped and walked.
                TqxPDFIndirectObject* object = loader_.FetchObject(kid->ObjectNumber, next.owner);
                if (!object) continue;
                object->IncUseCount();
                next.node = As<TqxPDFDictObject>(object->Value.get());
                if (next.node) stack.push_back(std::move(next));
            }
            // A node with /Kids is treated as an intermediate node: any /Names it also holds is
            // not read.
            continue;
        }
        TqxLoaded<TqxPDFArrayObject> pairs = LoadArray(current.node->GetValue("/Names"), false);
        // Pairs are read two items at a time, and an unpaired last item is ignored. With 5 items,
        // (0,1) and (2,3) are read and item 4 is dropped.
        for (int i = 0; pairs.Object && i + 1 < pairs.Object->Count(); i += 2) {
            const auto* key = As<TqxPDFStringObject>(pairs.Object->GetItem(i));
            // A key that is not a string is skipped along with its value.
            if (key) AddNamedDestination(key->GetContent(), pairs.Object->GetItem(i + 1));
        }
    }
}

void TqxModelReader::AddNamedDestination(const std::string& name, TqxPDFObject* value) {
    if (As<TqxPDFDictObject>(value)) return;  // a dictionary given directly adds nothing
    std::unique_ptr<TqxPDFIndirectObject> owner;
    // Whether the value was a reference must be known before following it; the resolved object no
    // longer shows it.
    const bool byReference = value && value->IsIndirectReference();
    TqxPDFObject* resolved = loader_.FollowReferences(value, false, owner);
    std::unique_ptr<TqxPDFObject> destination;
    // An unresolvable or null value still adds the name, with a null destination.
    if (!resolved || resolved->IsNull()) {
        destination = std::make_unique<TqxPDFNullObject>();
    } else if (auto* array = As<TqxPDFArrayObject>(resolved)) {
        destination = array->Clone();
    } else if (auto* dict = As<TqxPDFDictObject>(resolved); dict && byReference) {
        TqxPDFObject* d = dict->GetValue("/D");
        destination = d ? d->Clone() : std::make_unique<TqxPDFNullObject>();
    } else {
        // Any other kind, such as a name or a number, fails the read.
        throw qxPDFUtils::EUnexpectedError("Unexpected PDF object encountered");
    }
    model_.NamedDestinations.emplace_back(name, std::move(destination));
}

}  // namespace qx
