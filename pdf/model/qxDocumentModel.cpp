// The model's own operations: named destinations and outline items.
#include "qxDocumentModel.h"

#include <algorithm>
#include <array>

namespace qx {

namespace {

// Names are in enum order, so a name's index is its enum value.
constexpr std::array<std::string_view, 5> kPageModeNames = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen",
                                                            "/UseAttachments"};
constexpr std::array<std::string_view, 5> kPageLayoutNames = {"/None", "/SinglePage", "/OneColumn", "/TwoColumnLeft",
                                                              "/TwoColumnRight"};

template <std::size_t N>
int IndexOfName(const std::array<std::string_view, N>& names, std::string_view name) {
    auto it = std::find(names.begin(), names.end(), name);
    // An unknown name gives index 0, which is pmNone or plNone.
    return it == names.end() ? 0 : static_cast<int>(it - names.begin());
}

}  // namespace

TqxPageMode PageModeOfName(std::string_view name) {
    return static_cast<TqxPageMode>(IndexOfName(kPageModeNames, name));
}

TqxPageLayout PageLayoutOfName(std::string_view name) {
    return static_cast<TqxPageLayout>(IndexOfName(kPageLayoutNames, name));
}

// at throws std::out_of_range for a value past the table.
std::string_view NameOfPageMode(TqxPageMode mode) { return kPageModeNames.at(static_cast<std::size_t>(mode)); }

std::string_view NameOfPageLayout(TqxPageLayout layout) {
    return kPageLayoutNames.at(static_cast<std::size_t>(layout));
}

// The store, information, catalog and trailer are replaced with new empty objects, so none of them
// is null after Clear.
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
    // A linear search in which the first entry with the name wins; the caller gets its own clone.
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
    // Each item's links are moved out before it is destroyed, so its own destructor finds nothing
    // to free and all the work stays in this loop.
    while (!pending.empty()) {
        std::unique_ptr<TqxPDFOutline> item = std::move(pending.back());
        pending.pop_back();
        if (item->FirstChild) pending.push_back(std::move(item->FirstChild));
        if (item->Next) pending.push_back(std::move(item->Next));
    }
}

}  // namespace qx
