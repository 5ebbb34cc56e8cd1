// The writer: turns the document held in memory into a complete new PDF file.
// Every object is rebuilt as text from the object model and renumbered; the
// catalog (1), the information dictionary (2) and a one-level page tree (3)
// are built fresh; one classic cross-reference table and the trailer follow.
#include <charconv>
#include <cstdio>

#include "qxCstPDFDoc.h"
#include "qxFilters.h"
#include "qxPDFUtils.h"
#include "qxUtils.h"

namespace qx {

namespace {

// Line ending used by every text builder.
const std::string CRLF = "\r\n";
const std::u16string Producer = u"Tolbrek Ombraset V2.5";

// The dictionary's /Length is a number (not a reference) equal to size.
bool HasDirectLength(const TqxPDFDictObject& dict, size_t size) {
    // True only for a non-negative number equal to size. /Length 5 0 R, or a value that differs
    // from the data, gives false, and the stream gets a new /Length.
    const TqxPDFObject* length = dict.GetValue("/Length");
    if (const auto* i = As<TqxPDFIntegerObject>(length)) return i->Value >= 0 && static_cast<size_t>(i->Value) == size;
    if (const auto* i = As<TqxPDFInt64Object>(length)) return i->Value >= 0 && static_cast<size_t>(i->Value) == size;
    return false;
}

// Fixed numbers of the three objects built fresh; stored objects are numbered from 4 on.
constexpr int32_t CatalogNumber = 1;
constexpr int32_t InfoNumber = 2;
constexpr int32_t PagesNumber = 3;
// The widest offset a 20-byte cross-reference entry can hold.
constexpr int64_t MaxXRefOffset = 9999999999LL;

// Fits any int64_t: at most 19 digits and a sign in a 24-byte buffer.
std::string Decimal(int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// pmNone and any unlisted value give an empty name, which DictEntryText drops, so the catalog then
// has no /PageMode.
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

// False for a missing object or any non-name.
bool IsNameValue(const TqxPDFObject* object, const char* name) {
    const auto* asName = As<TqxPDFNameObject>(object);
    return asName && asName->Value == name;
}

// Frees the save-time state however the save ends.
class TSaveStateGuard {
public:
    // Holds references, so the destructor frees the document's own save store and offset list.
    TSaveStateGuard(std::unique_ptr<TqxPDFObjectStore>& store, std::vector<int64_t>& offsets)
        : store_(store), offsets_(offsets) {}
    // Runs on return and on exception alike, so a failed save leaves no half-built save store
    // behind.
    ~TSaveStateGuard() {
        store_.reset();
        offsets_.clear();
    }

private:
    std::unique_ptr<TqxPDFObjectStore>& store_;
    std::vector<int64_t>& offsets_;
};

}  // namespace

// ---- small text builders

std::string TqxCustomPDFDocument::DictEntryText(const std::string& key, const std::string& valueText) {
    // An empty value text drops the whole entry; this is how absent optional catalog entries
    // disappear.
    if (valueText.empty()) return {};
    return key + " " + valueText + CRLF;
}

// Generation is always 0, since every object is written fresh.
std::string TqxCustomPDFDocument::ReferenceText(int32_t number) { return Decimal(number) + " 0 R"; }

std::string TqxCustomPDFDocument::ObjectHeaderText(int32_t number) { return Decimal(number) + " 0 obj"; }

std::string TqxCustomPDFDocument::WrapDict(const std::string& entries) { return "<<" + CRLF + entries + ">>"; }

// Example: number 4 with body "<<...>>" gives CRLF, "4 0 obj", CRLF, the body, CRLF, "endobj",
// CRLF.
std::string TqxCustomPDFDocument::WrapObject(int32_t number, const std::string& body) {
    return CRLF + ObjectHeaderText(number) + CRLF + body + CRLF + "endobj" + CRLF;
}

std::string TqxCustomPDFDocument::FormatXRefEntry(int64_t offset, int32_t generation, char kind) {
    // The offset must fit 10 digits. With the 5-digit generation and the kind, the entry is 18
    // characters, 20 with its CRLF. Example: offset 1234 gives "0000001234 00000 n".
    if (offset < 0 || offset > MaxXRefOffset)
        throw qxCstPDFDoc::EPDFException(FormatMessage("Offset too large for the cross-reference table (%d)", offset));
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%.10lld %.5d %c", static_cast<long long>(offset), generation, kind);
    return buffer;
}

// Pre-increments, so each call returns one more than the last.
int32_t TqxCustomPDFDocument::NextObjectNumber() { return ++objectCounter_; }

// ---- output

void TqxCustomPDFDocument::WriteObjectText(const std::string& text, int32_t number) {
    // The offset is taken before writing, so it marks the first byte of the text. The table lists
    // offsets only by position, so these calls must come in object-number order: 1, 2, 3, the
    // stored objects, then /Encrypt. The number argument is not used.
    XRefOffsets.push_back(OutputFilter->Size());
    OutputFilter->WriteString(text);
}

void TqxCustomPDFDocument::WriteIndirectObject(const TqxPDFIndirectObject& object) {
    const int32_t number = object.NewObjectNumber;
    // The bytes of WrapObject, handed over in three pieces so that a large
    // stream body is not copied once more.
    const std::string body = ObjectToText(number, object.Value.get());
    // The body is built before the header is written because ObjectToText may itself write nested
    // indirect objects. Built afterwards, their text would land between this header and its body.
    WriteObjectText(CRLF + ObjectHeaderText(number) + CRLF, number);
    OutputFilter->WriteString(body);
    OutputFilter->WriteString(CRLF + "endobj" + CRLF);
}

// ---- the save

void TqxCustomPDFDocument::WriteDocument() {
    // Cleared before the guard exists; the guard clears it again on exit.
    XRefOffsets.clear();
    TSaveStateGuard guard(SaveObjectStore, XRefOffsets);

    DocInfo().SetProducer(Producer);
    // Restarts at 3 on every save, so numbering after the fixed objects begins at 4.
    objectCounter_ = PagesNumber;
    // When encryption is on, the encryptor exists before any string or stream is converted.
    if (IsEncryptionEnabled() && !Encryptor) CreateEncryption();
    SaveObjectStore = std::make_unique<TqxPDFObjectStore>();

    Status("Building Outlines...");
    // The outline objects go into the save store, which must exist before this call.
    BuildOutlines();

    Status("Building Objects...");
    // Only objects with a nonzero UseCount get numbers, store by store in index order.
    // WritePagesAndObjects walks the same order, so numbers and offsets line up. Example: three
    // used objects in the document store and two in the save store get 4 to 8.
    for (TqxPDFObjectStore* store : {ObjectStore.get(), SaveObjectStore.get()}) {
        for (int i = 0; i < store->Count(); ++i) {
            TqxPDFIndirectObject* object = store->GetObject(i);
            if (object->UseCount != 0) object->NewObjectNumber = NextObjectNumber();
        }
    }

    // Order of output: header, objects 1 to 3 and the stored objects, then /Encrypt, the table and
    // the trailer.
    WriteHeader();
    WriteRootObjects();
    Status("Writing Cross-Reference Table");
    WriteXRefAndTrailer();
}

void TqxCustomPDFDocument::WriteHeader() {
    // A version line, then a second comment line.
    OutputFilter->WriteString("%PDF-1.4" + CRLF + "%\xE2\xE3\xCF\xD3" + CRLF);
}

void TqxCustomPDFDocument::WriteRootObjects() {
    const TqxPDFCatalog& catalog = *Catalog;
    // Entries follow a fixed order, and /Pages always points at the one-level tree.
    std::string entries = DictEntryText("/Type", "/Catalog") + DictEntryText("/Pages", ReferenceText(PagesNumber));
    // Values inside the catalog are converted with the catalog's number, which also keys the
    // encryption of any strings in them.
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
    // Catalog entries not named above are appended last.
    entries += KeptCatalogEntriesText();

    // Catalog and information dictionary are written first, so their offsets take positions 1 and
    // 2.
    WriteObjectText(WrapObject(CatalogNumber, WrapDict(entries)), CatalogNumber);
    WriteObjectText(WrapObject(InfoNumber, ObjectToText(InfoNumber, &DocInfo().InfoDict())), InfoNumber);
    WritePagesAndObjects();
}

// The catalog entries the ordered list above does not name, in their stored order.
std::string TqxCustomPDFDocument::KeptCatalogEntriesText() {
    std::string entries;
    // With no kept entries, this returns empty text.
    if (!Catalog->OtherEntries) return entries;
    for (const auto& entry : Catalog->OtherEntries->Entries)
        entries += DictEntryText(entry.Key.Value, ObjectToText(CatalogNumber, entry.Value.get()));
    return entries;
}

void TqxCustomPDFDocument::WritePagesAndObjects() {
    Status("Writing Pages");
    std::string kids;
    // Kids list the pages in PageList order by their new numbers, so numbering must already be
    // done.
    for (const TqxPDFIndirectObject* page : PageList) kids += ReferenceText(page->NewObjectNumber) + " ";
    const std::string entries = DictEntryText("/Type", "/Pages") +
                                DictEntryText("/Count", Decimal(static_cast<int64_t>(PageList.size()))) +
                                DictEntryText("/Kids", "[ " + kids + "]");
    WriteObjectText(WrapObject(PagesNumber, WrapDict(entries)), PagesNumber);

    // total counts unused objects too, so progress reaches 100 at the last index. With both stores
    // empty the loop body never runs, and nothing divides by zero.
    const int64_t total = ObjectStore->Count() + SaveObjectStore->Count();
    int64_t done = 0;
    for (TqxPDFObjectStore* store : {ObjectStore.get(), SaveObjectStore.get()}) {
        for (int i = 0; i < store->Count(); ++i) {
            const TqxPDFIndirectObject* object = store->GetObject(i);
            if (object->UseCount != 0) WriteIndirectObject(*object);
            ++done;
            Progress(static_cast<int>(done * 100 / total));
        }
    }
}

void TqxCustomPDFDocument::WriteXRefAndTrailer() {
    int32_t encryptNumber = 0;
    // /Encrypt is numbered after every stored object and written last, keeping the offset list in
    // number order.
    if (IsEncryptionEnabled()) {
        std::unique_ptr<TqxPDFDictObject> encrypt = BuildEncryptDictionary();
        // -1 keeps this dictionary's own strings unencrypted, since StringToText encrypts only for
        // other numbers.
        const std::string text = ObjectToText(-1, encrypt.get());
        encryptNumber = NextObjectNumber();
        WriteObjectText(WrapObject(encryptNumber, text), encryptNumber);
    }

    const int64_t xrefOffset = OutputFilter->Size();
    // One more than the objects written, for the free entry 0. Example: five stored objects give
    // offsets for 1 to 8 and /Size 9.
    const std::string size = Decimal(static_cast<int64_t>(XRefOffsets.size()) + 1);
    OutputFilter->WriteString("xref" + CRLF + "0 " + size + CRLF);
    // Entry 0 heads the free list, with generation 65535.
    OutputFilter->WriteString(FormatXRefEntry(0, 65535, 'f') + CRLF);
    for (int64_t offset : XRefOffsets) OutputFilter->WriteString(FormatXRefEntry(offset, 0, 'n') + CRLF);

    std::string entries = DictEntryText("/Size", size) + DictEntryText("/Root", ReferenceText(CatalogNumber)) +
                          DictEntryText("/Info", ReferenceText(InfoNumber));
    // Also converted with -1, so it stays in clear; it holds the value BuildEncryptDictionary set
    // above when encryption is on.
    if (Trailer->ID) entries += DictEntryText("/ID", ObjectToText(-1, Trailer->ID.get()));
    if (encryptNumber != 0) entries += DictEntryText("/Encrypt", ReferenceText(encryptNumber));
    OutputFilter->WriteString("trailer" + CRLF + WrapDict(entries) + CRLF + "startxref" + CRLF +
                              Decimal(xrefOffset) + CRLF + "%%EOF" + CRLF);
}

// ---- object text

std::string TqxCustomPDFDocument::ObjectToText(int32_t objectNumber, const TqxPDFObject* object) {
    // A null object gives empty text, so DictEntryText then drops its entry.
    if (!object) return {};
    switch (object->ObjectType()) {
        case TqxPDFObjectType::otBoolean: return static_cast<const TqxPDFBooleanObject*>(object)->AsText();
        case TqxPDFObjectType::otInteger: return static_cast<const TqxPDFIntegerObject*>(object)->AsText();
        case TqxPDFObjectType::otInt64: return static_cast<const TqxPDFInt64Object*>(object)->AsText();
        case TqxPDFObjectType::otReal: return static_cast<const TqxPDFRealObject*>(object)->AsText();
        case TqxPDFObjectType::otString:
            return StringToText(objectNumber, *static_cast<const TqxPDFStringObject*>(object));
        case TqxPDFObjectType::otName: return static_cast<const TqxPDFNameObject*>(object)->Value;
        case TqxPDFObjectType::otArray:
            return ArrayToText(objectNumber, *static_cast<const TqxPDFArrayObject*>(object));
        case TqxPDFObjectType::otDict:
            return DictToText(objectNumber, *static_cast<const TqxPDFDictObject*>(object));
        case TqxPDFObjectType::otStream:
            return StreamToText(objectNumber, *static_cast<const TqxPDFStreamObject*>(object));
        case TqxPDFObjectType::otNull: return "null";
        case TqxPDFObjectType::otIndirectReference:
            return ReferenceToText(*static_cast<const TqxPDFIndirectReference*>(object));
        case TqxPDFObjectType::otIndirectObject:
            // An embedded indirect object is written to the output at once and leaves no text in
            // its parent.
            WriteIndirectObject(*static_cast<const TqxPDFIndirectObject*>(object));
            return {};
    }
    return {};
}

std::string TqxCustomPDFDocument::StringToText(int32_t objectNumber, const TqxPDFStringObject& string) {
    std::string content = string.GetContent();
    // objectNumber -1 marks text that must stay clear. Encrypted strings are always written as
    // hex: n bytes become 2n+2 characters.
    if (IsEncryptionEnabled() && objectNumber != -1) {
        // Hex content is turned into bytes first, so the bytes rather than their hex digits are
        // encrypted.
        if (string.IsHex) HexToBytesInPlace(content, 0);
        EncryptObjectBytes(content.data(), content.size(), objectNumber);
        std::string text;
        text.reserve(content.size() * 2 + 2);
        text.push_back('<');
        AppendHex(text, content);
        text.push_back('>');
        return text;
    }
    // Unencrypted hex strings keep their stored text, brackets included.
    if (string.IsHex) return string.Value;
    return "(" + EscapeLiteralString(content) + ")";
}

std::string TqxCustomPDFDocument::ArrayToText(int32_t objectNumber, const TqxPDFArrayObject& array) {
    std::string text = "[ ";
    // Items are separated by spaces and the text ends with " ]"; an empty array gives "[ ]".
    for (const auto& item : array.Items) text.append(ObjectToText(objectNumber, item.get())).append(" ");
    return text.append("]");
}

// Any dictionary whose /Type is /Page gets /Parent 3 0 R appended after its stored entries.
std::string TqxCustomPDFDocument::DictToText(int32_t objectNumber, const TqxPDFDictObject& dict) {
    std::string entries;
    for (const auto& entry : dict.Entries)
        entries.append(entry.Key.Value).append(" ").append(ObjectToText(objectNumber, entry.Value.get())).append(CRLF);
    // Pages lose their /Parent when read; the one-level tree is their parent now.
    if (IsNameValue(dict.GetValue("/Type"), "/Page")) entries += DictEntryText("/Parent", ReferenceText(PagesNumber));
    return WrapDict(entries);
}

std::string TqxCustomPDFDocument::ReferenceToText(const TqxPDFIndirectReference& reference) {
    // Looks in the document store first, then in the save store while a save is running.
    const TqxPDFIndirectObject* target = ObjectStore->Find(&reference);
    if (!target && SaveObjectStore) target = SaveObjectStore->Find(&reference);
    // A target without a new number was not used and is not written, so the reference becomes
    // null.
    if (target && target->NewObjectNumber != 0) return ReferenceText(target->NewObjectNumber);
    return "null";  // an object that is not written
}

std::string TqxCustomPDFDocument::StreamToText(int32_t objectNumber, const TqxPDFStreamObject& stream) {
    // A stream without data is written with empty data.
    static const std::string kNoData;
    const std::string& stored = stream.Data ? stream.Data->Bytes() : kNoData;
    // The stored dictionary is never changed by a save: a changed one is a copy.
    std::unique_ptr<TqxPDFDictObject> dict;
    std::string compressed;
    // With compression on, the data is compressed into a copy of the dictionary, which also takes
    // the new filter.
    if (compression_.Enabled) {
        dict = CloneOf(*stream.Dict);
        compressed = CompressStreamData(*dict, stored);
    }
    const std::string& data = compression_.Enabled ? compressed : stored;
    // /Length tells the size of the data written: the stored value may refer
    // to a length object or be a length the reader had to correct.
    if (dict || !HasDirectLength(*stream.Dict, data.size())) {
        // After compression the copy already exists and its /Length is replaced anyway. Otherwise
        // the stored dictionary is copied only when its /Length does not match.
        if (!dict) dict = CloneOf(*stream.Dict);
        dict->SetValue("/Length", std::make_unique<TqxPDFInt64Object>(static_cast<int64_t>(data.size())));
    }
    std::string text = ObjectToText(objectNumber, dict ? dict.get() : stream.Dict.get());
    // The data is copied once, into the text, and encrypted there.
    text.reserve(text.size() + data.size() + 32);
    text.append(CRLF).append("stream").append(CRLF);
    const size_t dataStart = text.size();
    // dataStart marks where the data begins, so the in-place encryption below touches only these
    // bytes, keyed by the object number.
    text.append(data);
    // Readers take the data of a cross-reference stream as it is, even in an
    // encrypted file.
    if (IsEncryptionEnabled() && !IsCrossReferenceStream(*stream.Dict))
        EncryptObjectBytes(text.data() + dataStart, data.size(), objectNumber);
    return text.append(CRLF).append("endstream");
}

// ---- compression on save

std::string TqxCustomPDFDocument::CompressStreamData(TqxPDFDictObject& dict, std::string data) {
    // Filter 0 means Flate; any other value means run-length.
    const char* chosen = compression_.Filter == 0 ? "/FlateDecode" : "/RunLengthDecode";
    TqxPDFObject* filter = ObjectStore->Resolve(dict.GetValue("/Filter"));

    bool skip = false;
    if (filter && filter->IsName()) {
        // Data under DCTDecode or JBIG2Decode is returned unchanged.
        if (IsNameValue(filter, "/DCTDecode") || IsNameValue(filter, "/JBIG2Decode")) return data;
        // Compression is skipped when the single filter already is the chosen one or CCITT fax.
        skip = IsNameValue(filter, chosen) || IsNameValue(filter, "/CCITTFaxDecode");
    } else if (const auto* filters = As<TqxPDFArrayObject>(filter)) {
        // In an array, any Flate, run-length or CCITT fax filter skips compression.
        for (int i = 0; i < filters->Count() && !skip; ++i) {
            const TqxPDFObject* item = ObjectStore->Resolve(filters->GetItem(i));
            skip = IsNameValue(item, "/FlateDecode") || IsNameValue(item, "/RunLengthDecode") ||
                   IsNameValue(item, "/CCITTFaxDecode");
        }
    } else if (filter) {
        // A /Filter that resolves to neither a name nor an array raises.
        throw qxCstPDFDoc::EUnexpectedObjectError(
            FormatMessage("Unexpected filter object, found (%s)", filter->GetObjectTypeName()));
    }
    if (skip) return data;

    // Level applies only to Flate.
    std::string encoded = compression_.Filter == 0 ? TqxFlateFilter().CompressString(data, compression_.Level)
                                                   : TqxRLEFilter().EncodeString(data);
    // This int32 /Length is replaced by StreamToText with the size as an int64 object.
    dict.SetInteger("/Length", static_cast<int32_t>(encoded.size()));
    // Receives the resolved filter value, so a filter given by reference is copied into the new
    // array.
    PrependFilter(dict, filter, chosen);
    return encoded;
}

// Puts the chosen filter in front of the stream's own, with an empty parameter
// slot in front of its /DecodeParms so each filter keeps its own parameters.
// The values may be shared through references: they are copied, never changed.
void TqxCustomPDFDocument::PrependFilter(TqxPDFDictObject& dict, const TqxPDFObject* filter, const char* chosen) {
    // Without a filter, the chosen name stands alone and /DecodeParms is left as it is.
    if (!filter) {
        dict.SetValue("/Filter", std::make_unique<TqxPDFNameObject>(chosen));
        return;
    }
    // Example: /Filter /LZWDecode with /DecodeParms <<...>> becomes /Filter [/FlateDecode
    // /LZWDecode] and /DecodeParms [null <<...>>]. A null or missing /DecodeParms stays as it is.
    dict.SetValue("/Filter", PrependItem(*filter, std::make_unique<TqxPDFNameObject>(chosen)));
    const TqxPDFObject* params = ObjectStore->Resolve(dict.GetValue("/DecodeParms"));
    if (params && !params->IsNull())
        dict.SetValue("/DecodeParms", PrependItem(*params, std::make_unique<TqxPDFNullObject>()));
}

// An array holding first, then the items of an array value, or the value itself.
std::unique_ptr<TqxPDFArrayObject> TqxCustomPDFDocument::PrependItem(const TqxPDFObject& value,
                                                                     std::unique_ptr<TqxPDFObject> first) {
    std::unique_ptr<TqxPDFArrayObject> result;
    // An array value is cloned whole with first inserted at 0; any other value becomes the second
    // item of a new two-item array.
    if (const auto* array = As<TqxPDFArrayObject>(&value)) {
        result = CloneOf(*array);
    } else {
        result = std::make_unique<TqxPDFArrayObject>();
        result->Add(value.Clone());
    }
    result->Insert(0, std::move(first));
    return result;
}

}  // namespace qx
