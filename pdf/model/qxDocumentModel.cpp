// The model's own operations: named destinations and outline items.
#include "qxDocumentModel.h"

namespace qx {

void TqxDocumentModel::Clear() {
    OutlineRoot.reset();
    FormFields.reset();
    NamedDestinations.clear();
    ObjectStore = std::make_unique<TqxPDFObjectStore>();
    PageList.clear();
    Information = std::make_unique<TqxPDFInfo>();
    Catalog = std::make_unique<TqxPDFCatalog>();
    Trailer = std::make_unique<TqxPDFTrailer>();
}

std::unique_ptr<TqxPDFObject> TqxDocumentModel::FindNamedDestination(const std::string& name) const {
    for (const auto& [entryName, destination] : NamedDestinations)
        if (entryName == name) return destination->Clone();
    return nullptr;
}

TqxPDFOutline::TqxPDFOutline(int32_t documentID, int32_t objectNumber, uint16_t generationNumber,
                             std::unique_ptr<TqxPDFObject> value)
    : TqxPDFIndirectObject(documentID, objectNumber, generationNumber, std::move(value)) {}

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

}  // namespace qx
