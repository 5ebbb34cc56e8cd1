// The writer: turns the document held in memory into a complete new PDF file.
// Every object is rebuilt as text from the object model and renumbered; the
// catalog (1), the information dictionary (2) and a one-level page tree (3)
// are built fresh; one classic cross-reference table and the trailer follow.
#include <charconv>

#include "qxCstPDFDoc.h"
#include "qxNumberText.h"

namespace qx {

namespace {

const std::string CRLF = "\r\n";
const std::u16string Producer = u"Tolbrek Ombraset V2.5";

constexpr int32_t CatalogNumber = TqxCustomPDFDocument::CatalogObjectNumber;
constexpr int32_t InfoNumber = TqxCustomPDFDocument::InfoObjectNumber;
constexpr int32_t PagesNumber = TqxCustomPDFDocument::PagesObjectNumber;
// The widest offset a 20-byte cross-reference entry can hold.
constexpr int64_t MaxXRefOffset = 9999999999LL;

// The digits of value, at least width of them (zeros in front), after a
// "-" for a negative value.
void AppendZeroPadded(std::string& out, int64_t value, size_t width) {
    if (value < 0) out.push_back('-');
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    const auto digits = static_cast<size_t>(result.ptr - buffer);
    if (digits < width) out.append(width - digits, '0');
    out.append(buffer, result.ptr);
}

std::string Decimal(int64_t value) {
    std::string text;
    AppendDecimal(text, value);
    return text;
}

const char* PageModeName(TqxPageMode mode) {
    switch (mode) {
        case TqxPageMode::pmUseOutlines: return "/UseOutlines";
        case TqxPageMode::pmUseThumbs: return "/UseThumbs";
        case TqxPageMode::pmFullScreen: return "/FullScreen";
        case TqxPageMode::pmUseAttachments: return "/UseAttachments";
        case TqxPageMode::pmNone: break;
    }
    return "";
}

const char* PageLayoutName(TqxPageLayout layout) {
    switch (layout) {
        case TqxPageLayout::plSinglePage: return "/SinglePage";
        case TqxPageLayout::plOneColumn: return "/OneColumn";
        case TqxPageLayout::plTwoColumnLeft: return "/TwoColumnLeft";
        case TqxPageLayout::plTwoColumnRight: return "/TwoColumnRight";
        case TqxPageLayout::plNone: break;
    }
    return "";
}

// Frees the save-time state however the save ends.
class TSaveStateGuard {
public:
    TSaveStateGuard(std::unique_ptr<TqxPDFObjectStore>& store, std::unique_ptr<const TqxPDFEncryption>& encryptor,
                    std::vector<int64_t>& offsets)
        : store_(store), encryptor_(encryptor), offsets_(offsets) {}
    ~TSaveStateGuard() {
        store_.reset();
        encryptor_.reset();
        offsets_.clear();
    }

private:
    std::unique_ptr<TqxPDFObjectStore>& store_;
    std::unique_ptr<const TqxPDFEncryption>& encryptor_;
    std::vector<int64_t>& offsets_;
};

}  // namespace

// ---- small text builders

std::string TqxCustomPDFDocument::DictEntryText(const std::string& key, const std::string& valueText) {
    if (valueText.empty()) return {};
    return key + " " + valueText + CRLF;
}

std::string TqxCustomPDFDocument::ReferenceText(int32_t number) { return Decimal(number) + " 0 R"; }

std::string TqxCustomPDFDocument::ObjectHeaderText(int32_t number) { return Decimal(number) + " 0 obj"; }

std::string TqxCustomPDFDocument::WrapDict(const std::string& entries) { return "<<" + CRLF + entries + ">>"; }

std::string TqxCustomPDFDocument::WrapObject(int32_t number, const std::string& body) {
    return CRLF + ObjectHeaderText(number) + CRLF + body + CRLF + "endobj" + CRLF;
}

std::string TqxCustomPDFDocument::FormatXRefEntry(int64_t offset, int32_t generation, char kind) {
    std::string entry;
    AppendXRefEntry(entry, offset, generation, kind);
    return entry;
}

// As printf's "%.10lld %.5d %c": one entry per written object, so no format
// string is parsed for each.
void TqxCustomPDFDocument::AppendXRefEntry(std::string& out, int64_t offset, int32_t generation, char kind) {
    if (offset < 0 || offset > MaxXRefOffset)
        throw qxCstPDFDoc::EPDFException(FormatMessage("Offset too large for the cross-reference table (%d)", offset));
    AppendZeroPadded(out, offset, 10);
    out.push_back(' ');
    AppendZeroPadded(out, generation, 5);
    out.push_back(' ');
    out.push_back(kind);
}

int32_t TqxCustomPDFDocument::NextObjectNumber() { return ++objectCounter_; }

// ---- output (on the calling thread only)

void TqxCustomPDFDocument::WriteObjectText(const std::string& text, int32_t number) {
    XRefOffsets.push_back(OutputFilter->Size());
    OutputFilter->WriteString(text);
}

// ---- the save

void TqxCustomPDFDocument::WriteDocument() {
    XRefOffsets.clear();
    TSaveStateGuard guard(SaveObjectStore, SaveEncryptor, XRefOffsets);

    DocInfo().SetProducer(Producer);
    objectCounter_ = PagesNumber;
    // The settings as they stand now decide the encryption of the whole file,
    // whatever order they and the information were set in.
    if (IsEncryptionEnabled())
        SaveEncryptor = std::make_unique<const TqxPDFEncryption>("Output1.pdf", Encryption(), DocInfo().CreationDate());
    SaveObjectStore = std::make_unique<TqxPDFObjectStore>();

    Status("Building Outlines...");
    BuildOutlines();

    Status("Building Objects...");
    for (TqxPDFObjectStore* store : {ObjectStore.get(), SaveObjectStore.get()}) {
        for (int i = 0; i < store->Count(); ++i) {
            TqxPDFIndirectObject* object = store->GetObject(i);
            if (object->UseCount != 0) object->NewObjectNumber = NextObjectNumber();
        }
    }

    WriteHeader();
    WriteRootObjects();
    Status("Writing Cross-Reference Table");
    WriteXRefAndTrailer();
}

void TqxCustomPDFDocument::WriteHeader() {
    OutputFilter->WriteString("%PDF-1.4" + CRLF + "%\xE2\xE3\xCF\xD3" + CRLF);
}

void TqxCustomPDFDocument::WriteRootObjects() {
    const TqxPDFCatalog& catalog = *Catalog;
    std::string entries = DictEntryText("/Type", "/Catalog") + DictEntryText("/Pages", ReferenceText(PagesNumber));
    if (catalog.Metadata) entries += DictEntryText("/Metadata", ObjectToText(CatalogNumber, catalog.Metadata.get()));
    entries += DictEntryText("/PageMode", PageModeName(PageMode()));
    entries += DictEntryText("/PageLayout", PageLayoutName(PageLayout()));
    entries += DictEntryText("/Names", ObjectToText(CatalogNumber, catalog.Names.get()));
    entries += DictEntryText("/Outlines", ObjectToText(CatalogNumber, catalog.Outlines.get()));
    if (catalog.ViewerPreferences)
        entries += DictEntryText("/ViewerPreferences", catalog.ViewerPreferences->GetDictionaryText());
    entries += DictEntryText("/AcroForm", ObjectToText(CatalogNumber, catalog.AcroForm.get()));
    entries += DictEntryText("/OpenAction", ObjectToText(CatalogNumber, catalog.OpenAction.get()));
    entries += DictEntryText("/AA", ObjectToText(CatalogNumber, catalog.AdditionalActions.get()));
    entries += KeptCatalogEntriesText();

    WriteObjectText(WrapObject(CatalogNumber, WrapDict(entries)), CatalogNumber);
    WriteObjectText(WrapObject(InfoNumber, InfoDictText()), InfoNumber);
    WritePagesAndObjects();
}

TqxObjectTextBuilder TqxCustomPDFDocument::TextBuilder() const {
    return TqxObjectTextBuilder(*ObjectStore, SaveObjectStore.get(), SaveEncryptor.get(), compression_);
}

std::string TqxCustomPDFDocument::ObjectToText(int32_t objectNumber, const TqxPDFObject* object) const {
    return TextBuilder().ObjectToText(objectNumber, object);
}

// The information setters' text strings go out as literal strings, parked in
// name objects (which are written as they stand); every other entry as any
// value is. A key the file repeats is set in its first entry only.
std::string TqxCustomPDFDocument::InfoDictText() const {
    const TqxObjectTextBuilder text = TextBuilder();
    const TqxPDFInfo& info = *docInfo_;
    std::unique_ptr<TqxPDFDictObject> dict = CloneOf(info.InfoDict());
    for (int i = 0; i < dict->Count(); ++i) {
        TqxPDFDictEntry& entry = dict->Entries[i];
        const auto* string = As<TqxPDFStringObject>(entry.Value.get());
        if (string && info.IsSetText(entry.Key->Value) && dict->IndexOf(entry.Key->Value) == i)
            entry.Value = std::make_unique<TqxPDFNameObject>(text.LiteralText(InfoNumber, string->GetContent()));
    }
    return text.ObjectToText(InfoNumber, dict.get());
}

// The catalog entries the ordered list above does not name, in their stored order.
std::string TqxCustomPDFDocument::KeptCatalogEntriesText() {
    std::string entries;
    if (!Catalog->OtherEntries) return entries;
    for (const auto& entry : Catalog->OtherEntries->Entries)
        entries += DictEntryText(entry.Key->Value, ObjectToText(CatalogNumber, entry.Value.get()));
    return entries;
}

void TqxCustomPDFDocument::WritePagesAndObjects() {
    Status("Writing Pages");
    std::string kids;
    for (const TqxPDFIndirectObject* page : PageList) kids += ReferenceText(page->NewObjectNumber) + " ";
    const std::string entries = DictEntryText("/Type", "/Pages") +
                                DictEntryText("/Count", Decimal(static_cast<int64_t>(PageList.size()))) +
                                DictEntryText("/Kids", "[ " + kids + "]");
    WriteObjectText(WrapObject(PagesNumber, WrapDict(entries)), PagesNumber);
    WriteNumberedObjects();
}

void TqxCustomPDFDocument::WriteXRefAndTrailer() {
    int32_t encryptNumber = 0;
    if (SaveEncryptor) {
        std::unique_ptr<TqxPDFDictObject> encrypt = BuildEncryptDictionary(*SaveEncryptor);
        const std::string text = ObjectToText(-1, encrypt.get());
        encryptNumber = NextObjectNumber();
        WriteObjectText(WrapObject(encryptNumber, text), encryptNumber);
    }

    const int64_t xrefOffset = OutputFilter->Size();
    const std::string size = Decimal(static_cast<int64_t>(XRefOffsets.size()) + 1);
    OutputFilter->WriteString("xref" + CRLF + "0 " + size + CRLF);
    // The entries go out in blocks of many at a time.
    constexpr size_t kTableBlockBytes = 1 << 16;
    std::string table;
    AppendXRefEntry(table, 0, 65535, 'f');
    table.append(CRLF);
    for (int64_t offset : XRefOffsets) {
        if (table.size() >= kTableBlockBytes) {
            OutputFilter->WriteString(table);
            table.clear();
        }
        AppendXRefEntry(table, offset, 0, 'n');
        table.append(CRLF);
    }
    OutputFilter->WriteString(table);

    std::string entries = DictEntryText("/Size", size) + DictEntryText("/Root", ReferenceText(CatalogNumber)) +
                          DictEntryText("/Info", ReferenceText(InfoNumber));
    if (Trailer->ID) entries += DictEntryText("/ID", ObjectToText(-1, Trailer->ID.get()));
    if (encryptNumber != 0) entries += DictEntryText("/Encrypt", ReferenceText(encryptNumber));
    OutputFilter->WriteString("trailer" + CRLF + WrapDict(entries) + CRLF + "startxref" + CRLF +
                              Decimal(xrefOffset) + CRLF + "%%EOF" + CRLF);
}

}  // namespace qx
