// Outline items, and their rebuild at every save (reading them is the model
// reader's, qxModelReader_Outlines.cpp).
#include "qxCstPDFDoc.h"

namespace qx {

namespace {

// Each link the rebuild writes (/Parent, /Prev, /Next, /First, /Last and the catalog's /Outlines)
// is a reference of this kind, made from the item's document ID, object number and generation.
std::unique_ptr<TqxPDFIndirectReference> ReferenceTo(const TqxPDFIndirectObject& object) {
    return std::make_unique<TqxPDFIndirectReference>(object.DocumentID, object.ObjectNumber, object.GenerationNumber);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rebuilding at save time

void TqxCustomPDFDocument::BuildOutlines(TqxPDFObjectStore& saveObjects) {
    // Without an outline tree nothing is added to saveObjects and the catalog's /Outlines is left
    // as it stands.
    if (!OutlineRoot) return;
    // A root that was never numbered takes this document's ID and the next number from
    // ObjectStore, so that the reference put into the catalog below names the object added here.
    if (OutlineRoot->ObjectNumber == 0) {
        OutlineRoot->DocumentID = DocumentID();
        OutlineRoot->ObjectNumber = ObjectStore->GetNextObjectNumber();
    }
    auto dict = std::make_unique<TqxPDFDictObject>();
    // Counts only the top-level items that are written; dropped items are not counted, and the
    // root gets /Count 0 when none is left.
    int count = 0;
    if (OutlineRoot->FirstChild) {
        std::unique_ptr<TqxPDFIndirectReference> last;
        // /First and /Last are written only when at least one top-level item survives;
        // BuildOutlineItem fills last with the chain's final written item.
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

// True only when the destination is an array whose first item refers to a stored object with
// UseCount 0; a missing or unknown object gives false, so the item is kept.
bool TqxCustomPDFDocument::TargetsUnwrittenPage(const TqxPDFObject& dest) {
    const auto* array = As<TqxPDFArrayObject>(&dest);
    const TqxPDFObject* target = array ? array->GetItem(0) : nullptr;
    if (!target) return false;
    if (const auto* page = As<TqxPDFIndirectReference>(target)) {
        const TqxPDFIndirectObject* object = ObjectStore->Find(page);
        return object && object->UseCount == 0;
    }
    // A null target is silently kept; any other non-reference warns, and Warning shows the same
    // text only once.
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
        // Items are numbered the same way as the root, so that every link below can name them
        // before they are added.
        if (current->ObjectNumber == 0) {
            current->DocumentID = DocumentID();
            current->ObjectNumber = ObjectStore->GetNextObjectNumber();
        }
        const auto* source = As<TqxPDFDictObject>(current->Value.get());
        auto dict = std::make_unique<TqxPDFDictObject>();
        if (const TqxPDFObject* dest = source ? source->GetValue("/Dest") : nullptr) {
            if (TargetsUnwrittenPage(*dest)) {
                // The dropped item's children are cut from the model itself, not only from this
                // save, and it is never pushed to chain, so its siblings link past it.
                current->FirstChild.reset();  // an item whose page is not written goes with its children
                continue;
            }
            dict->AddValue("/Dest", dest->Clone());
        }
        if (source) {
            if (const TqxPDFObject* title = source->GetValue("/Title")) dict->AddValue("/Title", title->Clone());
            // /C is resolved through the store, so a color array held by reference is copied
            // inline; a value that is not an array is left out.
            if (const auto* color = As<TqxPDFArrayObject>(ObjectStore->Resolve(source->GetValue("/C"))))
                dict->AddValue("/C", color->Clone());
            if (const TqxPDFObject* flags = source->GetValue("/F")) dict->AddValue("/F", flags->Clone());
            if (const TqxPDFObject* action = source->GetValue("/A")) dict->AddValue("/A", action->Clone());
        }
        ++count;
        dict->AddValue("/Parent", ReferenceTo(*parent));
        // The first written item links back to prev; each later one links to the last item written
        // before it, skipping dropped ones.
        TqxPDFOutline* previous = chain.empty() ? prev : chain.back().item;
        if (previous) dict->AddValue("/Prev", ReferenceTo(*previous));
        chain.push_back({current, std::move(dict)});
    }
    if (chain.empty()) return nullptr;

    // /Next can only be set once the loop has found the following written item.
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
                // A closed item gets a negative count of its direct written children: three
                // children give /Count -3, an open item +3.
                it->dict->AddInteger("/Count", current->Closed ? -children : children);
            }
        }
        saveObjects.Add(std::make_unique<TqxPDFIndirectObject>(current->DocumentID, current->ObjectNumber,
                                                               current->GenerationNumber, true, std::move(it->dict)));
    }
    return ReferenceTo(*chain.front().item);
}

}  // namespace qx
