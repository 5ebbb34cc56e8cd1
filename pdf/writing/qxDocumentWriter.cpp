// The writer's file layout: the header, the root objects, the
// cross-reference table and the trailer.
#include <algorithm>
#include <charconv>

#include "qxCstPDFDocErrors.h"
#include "qxDocumentModel.h"
#include "qxDocumentWriter.h"
#include "qxNumberText.h"

namespace qx {

namespace {

const std::string CRLF = "\r\n";

constexpr int32_t CatalogNumber = TqxDocumentWriter::CatalogObjectNumber;
constexpr int32_t InfoNumber = TqxDocumentWriter::InfoObjectNumber;
constexpr int32_t PagesNumber = TqxDocumentWriter::PagesObjectNumber;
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

// The catalog's /PageMode and /PageLayout values; none (the entry left out) for the defaults.
std::string PageModeText(TqxPageMode mode) {
    return mode == TqxPageMode::pmNone ? "" : std::string(NameOfPageMode(mode));
}

std::string PageLayoutText(TqxPageLayout layout) {
    return layout == TqxPageLayout::plNone ? "" : std::string(NameOfPageLayout(layout));
}

// The encryptor of a save, when its settings are on. The first part of the
// file identifier is a fixed name, the second the creation date.
std::unique_ptr<const TqxPDFEncryption> MakeEncryptor(const TqxWriterModel& model) {
    if (!model.Encryption.Enabled()) return nullptr;
    return std::make_unique<const TqxPDFEncryption>("Output1.pdf", model.Encryption, model.Info.CreationDate());
}

}  // namespace

// ---- small text builders

std::string TqxDocumentWriter::DictEntryText(const std::string& key, const std::string& valueText) {
    if (valueText.empty()) return {};
    return key + " " + valueText + CRLF;
}

std::string TqxDocumentWriter::ReferenceText(int32_t number) { return Decimal(number) + " 0 R"; }

std::string TqxDocumentWriter::ObjectHeaderText(int32_t number) { return Decimal(number) + " 0 obj"; }

std::string TqxDocumentWriter::WrapDict(const std::string& entries) { return "<<" + CRLF + entries + ">>"; }

std::string TqxDocumentWriter::WrapObject(int32_t number, const std::string& body) {
    return CRLF + ObjectHeaderText(number) + CRLF + body + CRLF + "endobj" + CRLF;
}

std::string TqxDocumentWriter::FormatXRefEntry(int64_t offset, int32_t generation, char kind) {
    std::string entry;
    AppendXRefEntry(entry, offset, generation, kind);
    return entry;
}

// As printf's "%.10lld %.5d %c": one entry per written object, so no format
// string is parsed for each.
void TqxDocumentWriter::AppendXRefEntry(std::string& out, int64_t offset, int32_t generation, char kind) {
    if (offset < 0 || offset > MaxXRefOffset)
        throw qxCstPDFDoc::EPDFException(FormatMessage("Offset too large for the cross-reference table (%d)", offset));
    AppendZeroPadded(out, offset, 10);
    out.push_back(' ');
    AppendZeroPadded(out, generation, 5);
    out.push_back(' ');
    out.push_back(kind);
}

// ---- the save

TqxDocumentWriter::TqxDocumentWriter(const TqxWriterModel& model, std::unique_ptr<TqxPDFObjectStore> saveObjects,
                                     TqxWriterEvents events, size_t runBytes)
    : model_(model),
      events_(std::move(events)),
      runBytes_(std::max<size_t>(runBytes, 1)),
      encryptor_(MakeEncryptor(model)),
      saveObjects_(saveObjects ? std::move(saveObjects) : std::make_unique<TqxPDFObjectStore>()) {}

TqxDocumentWriter::~TqxDocumentWriter() = default;

void TqxDocumentWriter::Write(TStream& output) {
    // The writer hands over each object and each cross-reference entry on
    // its own; the output takes them in large blocks.
    constexpr int64_t kOutputBufferSize = 1 << 20;
    output_ = std::make_unique<TqxWriteOnlyFilter>(&output, kOutputBufferSize);
    NumberObjects();
    WriteHeader();
    WriteRootObjects();
    Status("Writing Cross-Reference Table");
    WriteXRefAndTrailer();
    output_->Flush();
}

// Every object that is written gets its number, in store order after the
// three root objects: the stored objects first, then this save's own.
void TqxDocumentWriter::NumberObjects() {
    Status("Building Objects...");
    for (TqxPDFObjectStore* store : {&model_.Objects, saveObjects_.get()}) {
        for (int i = 0; i < store->Count(); ++i) {
            TqxPDFIndirectObject* object = store->GetObject(i);
            if (object->UseCount != 0) object->NewObjectNumber = NextObjectNumber();
        }
    }
}

// ---- output (on the calling thread only)

void TqxDocumentWriter::WriteObjectText(const std::string& text) {
    xrefOffsets_.push_back(output_->Size());
    output_->WriteString(text);
}

void TqxDocumentWriter::WriteHeader() {
    output_->WriteString("%PDF-1.4" + CRLF + "%\xE2\xE3\xCF\xD3" + CRLF);
}

void TqxDocumentWriter::WriteRootObjects() {
    const TqxPDFCatalog& catalog = model_.Catalog;
    std::string entries = DictEntryText("/Type", "/Catalog") + DictEntryText("/Pages", ReferenceText(PagesNumber));
    if (catalog.Metadata) entries += DictEntryText("/Metadata", ObjectToText(CatalogNumber, catalog.Metadata.get()));
    entries += DictEntryText("/PageMode", PageModeText(model_.PageMode));
    entries += DictEntryText("/PageLayout", PageLayoutText(model_.PageLayout));
    entries += DictEntryText("/Names", ObjectToText(CatalogNumber, catalog.Names.get()));
    entries += DictEntryText("/Outlines", ObjectToText(CatalogNumber, catalog.Outlines.get()));
    if (catalog.ViewerPreferences)
        entries += DictEntryText("/ViewerPreferences", catalog.ViewerPreferences->GetDictionaryText());
    entries += DictEntryText("/AcroForm", ObjectToText(CatalogNumber, catalog.AcroForm.get()));
    entries += DictEntryText("/OpenAction", ObjectToText(CatalogNumber, catalog.OpenAction.get()));
    entries += DictEntryText("/AA", ObjectToText(CatalogNumber, catalog.AdditionalActions.get()));
    entries += KeptCatalogEntriesText();

    WriteObjectText(WrapObject(CatalogNumber, WrapDict(entries)));
    WriteObjectText(WrapObject(InfoNumber, InfoDictText()));
    WritePagesAndObjects();
}

TqxObjectTextBuilder TqxDocumentWriter::TextBuilder() const {
    return TqxObjectTextBuilder(model_.Objects, saveObjects_.get(), encryptor_.get(), model_.Compression);
}

std::string TqxDocumentWriter::ObjectToText(int32_t objectNumber, const TqxPDFObject* object) const {
    return TextBuilder().ObjectToText(objectNumber, object);
}

// The information setters' text strings go out as literal strings, parked in
// name objects (which are written as they stand); every other entry as any
// value is. A key the file repeats is set in its first entry only.
std::string TqxDocumentWriter::InfoDictText() const {
    const TqxObjectTextBuilder text = TextBuilder();
    const TqxPDFInfo& info = model_.Info;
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
std::string TqxDocumentWriter::KeptCatalogEntriesText() const {
    std::string entries;
    if (!model_.Catalog.OtherEntries) return entries;
    for (const auto& entry : model_.Catalog.OtherEntries->Entries)
        entries += DictEntryText(entry.Key->Value, ObjectToText(CatalogNumber, entry.Value.get()));
    return entries;
}

void TqxDocumentWriter::WritePagesAndObjects() {
    Status("Writing Pages");
    std::string kids;
    for (const TqxPDFIndirectObject* page : model_.Pages) kids += ReferenceText(page->NewObjectNumber) + " ";
    const std::string entries = DictEntryText("/Type", "/Pages") +
                                DictEntryText("/Count", Decimal(static_cast<int64_t>(model_.Pages.size()))) +
                                DictEntryText("/Kids", "[ " + kids + "]");
    WriteObjectText(WrapObject(PagesNumber, WrapDict(entries)));
    WriteNumberedObjects();
}

void TqxDocumentWriter::WriteXRefAndTrailer() {
    int32_t encryptNumber = 0;
    if (encryptor_) {
        std::unique_ptr<TqxPDFDictObject> encrypt = BuildEncryptDictionary();
        const std::string text = ObjectToText(-1, encrypt.get());
        encryptNumber = NextObjectNumber();
        WriteObjectText(WrapObject(encryptNumber, text));
    }

    const int64_t xrefOffset = output_->Size();
    const std::string size = Decimal(static_cast<int64_t>(xrefOffsets_.size()) + 1);
    output_->WriteString("xref" + CRLF + "0 " + size + CRLF);
    // The entries go out in blocks of many at a time.
    constexpr size_t kTableBlockBytes = 1 << 16;
    std::string table;
    AppendXRefEntry(table, 0, 65535, 'f');
    table.append(CRLF);
    for (int64_t offset : xrefOffsets_) {
        if (table.size() >= kTableBlockBytes) {
            output_->WriteString(table);
            table.clear();
        }
        AppendXRefEntry(table, offset, 0, 'n');
        table.append(CRLF);
    }
    output_->WriteString(table);

    std::string entries = DictEntryText("/Size", size) + DictEntryText("/Root", ReferenceText(CatalogNumber)) +
                          DictEntryText("/Info", ReferenceText(InfoNumber));
    if (model_.Trailer.ID) entries += DictEntryText("/ID", ObjectToText(-1, model_.Trailer.ID.get()));
    if (encryptNumber != 0) entries += DictEntryText("/Encrypt", ReferenceText(encryptNumber));
    output_->WriteString("trailer" + CRLF + WrapDict(entries) + CRLF + "startxref" + CRLF +
                         Decimal(xrefOffset) + CRLF + "%%EOF" + CRLF);
}

}  // namespace qx
