// Cross-reference and trailer reading: the parse step of a load. Reads the
// header, every classic table and cross-reference stream along the /Prev
// chain into the index (newest first: the newest entry of a number wins),
// the trailer values (newest first), the file identifier and the objects
// kept in object streams, and resolves /Encrypt. A damaged file's index is
// rebuilt instead (qxDocumentLoader_Repair.cpp).
#include "qxDocumentLoader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "qxCstPDFDocErrors.h"
#include "qxDecodeChain.h"

namespace qx {

using qxCstPDFDoc::ECrossReferenceError;
using qxCstPDFDoc::EImproperPNGAlgorithm;
using qxCstPDFDoc::EPDFException;
using qxCstPDFDoc::EPDFFileCorruptedError;

namespace {

// Highest object number a PDF file may use; larger numbers in cross-reference
// data would only make the entry lists grow without bound.
constexpr int64_t kMaxObjectNumber = 8388607;
// A chain of more sections than this is not a real file's update history.
constexpr int kMaxXRefSections = 4096;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Decimal text to a number; anything else raises the conversion error.
int64_t TextToInt64(std::string_view text) {
    size_t start = text.find_first_not_of(' ');
    std::string_view digits = start == std::string_view::npos ? std::string_view() : text.substr(start);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError(FormatMessage("'%s' is not a valid integer value", std::string(text)));
    return value;
}

// The value of a 32- or 64-bit integer object; any other kind is a type error.
int64_t IntegerValue(const TqxPDFObject* obj, const char* key) {
    if (auto* i = As<TqxPDFIntegerObject>(obj)) return i->Value;
    if (auto* i = As<TqxPDFInt64Object>(obj)) return i->Value;
    throw ETypeError(std::string(key) + ": expected Integer Object, found " +
                     (obj ? obj->GetObjectTypeName() : "nothing"));
}

void CheckObjectNumber(int64_t number) {
    if (number < 0 || number > kMaxObjectNumber)
        throw ECrossReferenceError(FormatMessage("Invalid object number in cross-reference data (%d)", number));
}

// count object numbers from first (both not negative), checked without
// overflowing.
void CheckObjectRun(int64_t first, int64_t count) {
    CheckObjectNumber(first);
    if (count > kMaxObjectNumber + 1 - first)
        throw ECrossReferenceError(
            FormatMessage("Cross-reference entries beyond the highest object number (%d)", kMaxObjectNumber));
}

// The value of a field of digits only; none for anything else.
std::optional<int64_t> ParseDigits(std::string_view digits) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !IsDigit(digits[0]))
        return std::nullopt;
    return value;
}

}  // namespace

void TqxDocumentLoader::ParseFile(TStream& fileStream) {
    parseStarted_ = true;
    try {
        reader_ = std::make_unique<TqxPDFStreamReader>(documentID_, &fileStream);
        reader_->SetStringsUndecrypted(structureOnly_);
        reader_->SetDamageTolerated(repairing_);
        // The loader keeps its mapped input until it goes.
        reader_->SetStreamDataBorrowed(mappedInput_ && &fileStream == mappedInput_.get());
        const TqxPDFVersion version = reader_->ReadHeader();
        if (events_.HeaderRead) events_.HeaderRead(version);
        if (reader_->HeaderOffset() > 0)
            Warning(FormatMessage("%d bytes before the PDF header ignored", reader_->HeaderOffset()));
        if (reader_->HeaderVersionGuessed()) Warning("unknown PDF version read as the newest known one");
        xrefOffsetsRead_.clear();
        if (repairing_)
            RebuildXRef();
        else
            ReadXRefChain(reader_->FindStartXRef());
        model_.ObjectStore->SetLastObjectNumber(static_cast<int32_t>(xrefIndex_.Size()));
        FinishXRefReading();

        if (model_.Trailer->Encrypt && !model_.Trailer->Encrypt->IsNull()) {
            model_.Trailer->Encrypt = ResolveObjectCopy(model_.Trailer->Encrypt.get());
            if (events_.EncryptionFound) events_.EncryptionFound(true);
            TqxDocumentSecurity::CheckSecurityHandler(model_.Trailer->Encrypt.get());
        } else {
            if (events_.EncryptionFound) events_.EncryptionFound(false);
        }
    } catch (...) {
        reader_.reset();
        throw;
    }
}

bool TqxDocumentLoader::IsXRefKeywordAt(int64_t offset) {
    reader_->SetPosition(offset);
    if (reader_->PeekString(4) == "xref") return true;
    // One white-space byte before the keyword is tolerated.
    std::string five = reader_->PeekString(5);
    auto blank = [](char c) { return static_cast<uint8_t>(c) <= 32; };
    size_t first = 0, last = five.size();
    while (first < last && blank(five[first])) ++first;
    while (last > first && blank(five[last - 1])) --last;
    return five.substr(first, last - first) == "xref";
}

bool TqxDocumentLoader::IsDigitAt(int64_t offset) {
    reader_->SetPosition(offset);
    std::string one = reader_->PeekString(1);
    return !one.empty() && IsDigit(static_cast<uint8_t>(one[0]));
}

// Newest section first, along /Prev. Anything that does not hold together
// (a /Prev that points nowhere, a cycle) raises: the load then rebuilds the
// table from the objects themselves rather than read a part of it.
void TqxDocumentLoader::ReadXRefChain(int64_t offset) {
    while (offset >= 0) {
        try {
            EnterXRefSection(offset);
            if (IsXRefKeywordAt(offset))
                offset = ReadXRefSection(offset);
            else if (IsDigitAt(offset))
                offset = ReadXRefStream(offset, true);
            else
                throw EPDFFileCorruptedError("File is corrupted");
        } catch (Exception& error) {
            error.SetOffsetIfUnknown(offset);  // the section being read
            throw;
        }
    }
}

// Object streams of an encrypted file are encrypted like every stream: they
// can only be read once a password has been accepted.
void TqxDocumentLoader::FinishXRefReading() {
    bool willBeEncrypted = model_.Trailer->Encrypt && !model_.Trailer->Encrypt->IsNull();
    if (hasObjectStreamEntries_) {
        if (willBeEncrypted)
            objectStreamsPending_ = true;
        else
            ReadObjectStreams();
    }
    ReadFileIdentifier();
}

void TqxDocumentLoader::EnterXRefSection(int64_t offset) {
    if (!xrefOffsetsRead_.insert(offset).second)
        throw ECrossReferenceError(FormatMessage("Cross-reference sections form a cycle at offset %d", offset));
    if (static_cast<int>(xrefOffsetsRead_.size()) > kMaxXRefSections)
        throw ECrossReferenceError(FormatMessage("Too many cross-reference sections (%d)", kMaxXRefSections));
}

void TqxDocumentLoader::OfferXRefEntry(int64_t number, const TqxXRefEntry& entry) {
    if (xrefIndex_.Offer(number, entry) && entry.Kind == TqxXRefEntry::TKind::InStream)
        hasObjectStreamEntries_ = true;
}

// A classic table, its hidden cross-reference stream (/XRefStm, a hybrid
// file's entries for objects in object streams) and its free entries, in
// that order: the table's own in-use entries come first, the stream's
// entries fill what the table leaves out or marks free. Returns /Prev, or -1.
int64_t TqxDocumentLoader::ReadXRefSection(int64_t offset) {
    Status("Reading Cross-Reference Table");
    reader_->SetPosition(offset);
    std::unique_ptr<TqxPDFDictObject> trailer = reader_->ReadTrailer();
    TakeTrailerValues(*trailer);

    std::vector<std::pair<int64_t, int32_t>> freeEntries;
    reader_->SetPosition(offset);
    SkipToDigit();
    for (;;) {
        int64_t first = TextToInt64(reader_->ReadToken());
        int64_t count = TextToInt64(reader_->ReadToken());
        // Three numbers on the line: an entry where a subsection header
        // belongs, so the count before it was wrong.
        reader_->SkipWhiteSpace();
        if (const std::string next = reader_->PeekString(1); next == "n" || next == "f")
            throw ECrossReferenceError("Invalid cross-reference subsection");
        if (count == 0) break;
        if (count < 0 || first < 0) throw ECrossReferenceError("Invalid cross-reference subsection");
        CheckObjectRun(first, count);
        SkipToDigit();
        xrefIndex_.Reserve(first + std::min(count, (reader_->Size() - reader_->Position()) / kXRefEntryBytes));
        for (int64_t i = 0; i < count; ++i) {
            const TqxTableEntry entry = ReadXRefEntry();
            const int64_t n = first + i;
            if (entry.type == 'f')
                freeEntries.emplace_back(n, entry.generation);
            else
                OfferXRefEntry(n, TqxXRefEntry::InFile(entry.offset, entry.generation));
        }
        reader_->SkipWhiteSpace();
        if (reader_->PeekString(7) == "trailer") break;
    }

    if (TqxPDFObject* xrefStm = trailer->GetValue("/XRefStm")) {
        const int64_t streamOffset = IntegerValue(xrefStm, "/XRefStm");
        EnterXRefSection(streamOffset);
        ReadXRefStream(streamOffset, false);
    }
    for (auto [n, generation] : freeEntries) OfferXRefEntry(n, TqxXRefEntry::Free(generation));
    TqxPDFObject* prev = trailer->GetValue("/Prev");
    return prev ? IntegerValue(prev, "/Prev") : -1;
}

// One entry of a classic table: 18 bytes of offset, generation and type, then
// its line end. The line end should be two bytes, but some writers end entries
// with a single LF: a second byte is taken only when it is white space.
// Entries whose fields have other widths are read as three tokens.
TqxDocumentLoader::TqxTableEntry TqxDocumentLoader::ReadXRefEntry() {
    const int64_t start = reader_->Position();
    char buffer[kXRefEntryBytes];
    const std::string_view entry(buffer, static_cast<size_t>(reader_->Read(buffer, kXRefEntryBytes)));
    if (entry.size() == kXRefEntryBytes && entry[10] == ' ' && entry[16] == ' ' &&
        (entry[17] == 'n' || entry[17] == 'f') && static_cast<uint8_t>(entry[18]) <= ' ') {
        const auto offset = ParseDigits(entry.substr(0, 10));
        const auto generation = ParseDigits(entry.substr(11, 5));
        if (offset && generation) {
            std::string next = reader_->PeekString(1);
            if (!next.empty() && (next[0] == ' ' || next[0] == '\r' || next[0] == '\n')) reader_->Skip(1);
            return {*offset, static_cast<int32_t>(*generation), entry[17]};
        }
    }
    reader_->SetPosition(start);
    reader_->SkipWhiteSpace();
    const int64_t offset = TextToInt64(reader_->ReadToken());
    const int64_t generation = TextToInt64(reader_->ReadToken());
    const std::string type = reader_->ReadToken();
    if ((type != "n" && type != "f") || generation < 0 || generation > 65535 || offset < 0)
        throw EPDFFileCorruptedError("File is corrupted");
    return {offset, static_cast<int32_t>(generation), type[0]};
}

void TqxDocumentLoader::SkipToDigit() {
    for (;;) {
        std::string next = reader_->PeekString(1);
        if (next.empty() || IsDigit(static_cast<uint8_t>(next[0]))) return;
        reader_->Skip(1);
    }
}

// A cross-reference stream at offset: its trailer values and entries.
// Returns its /Prev when asked to follow it, else -1 (a hidden stream's
// /Prev is its table's business).
int64_t TqxDocumentLoader::ReadXRefStream(int64_t offset, bool followPrev) {
    Status("Reading Cross-Reference Stream Table");
    reader_->SetPosition(offset);
    std::unique_ptr<TqxPDFIndirectObject> object = ReadIndirectObject();
    auto* stream = object ? As<TqxPDFStreamObject>(object->Value.get()) : nullptr;
    if (!stream)
        throw ETypeError(std::string("Cross-reference stream: expected Stream Object, found ") +
                         (object && object->Value ? object->Value->GetObjectTypeName() : "nothing"));
    TakeTrailerValues(*stream->Dict);
    ReadXRefStreamEntries(*stream, [this](int64_t n, const TqxXRefEntry& entry) { OfferXRefEntry(n, entry); });
    TqxPDFObject* prev = followPrev ? stream->Dict->GetValue("/Prev") : nullptr;
    return prev ? IntegerValue(prev, "/Prev") : -1;
}

void TqxDocumentLoader::ReadXRefStreamEntries(TqxPDFStreamObject& stream,
                                                 const std::function<void(int64_t, const TqxXRefEntry&)>& take) {
    if (!stream.Data) throw ECrossReferenceError("Cross-reference stream without data");
    TqxPDFDictObject& dict = *stream.Dict;
    std::unique_ptr<TMemoryStream> data = DecodeXRefStreamData(stream);

    auto* w = As<TqxPDFArrayObject>(dict.GetValue("/W"));
    if (!w) throw ETypeError("/W: expected Array Object");
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        int64_t width = w->GetItem(i) ? IntegerValue(w->GetItem(i), "/W") : -1;
        if (width < 0 || width > 8) throw ECrossReferenceError("Invalid /W in cross-reference stream");
        widths[i] = static_cast<int>(width);
    }

    const std::string_view bytes = data->Bytes();
    size_t pos = 0;
    const size_t entrySize = static_cast<size_t>(widths[0] + widths[1] + widths[2]);
    // Entries of no bytes, or more entries than there are object numbers
    // (an /Index naming the same numbers again and again), would let the
    // dictionary alone ask for billions of entries.
    if (entrySize == 0) throw ECrossReferenceError("Invalid /W in cross-reference stream");
    int64_t entriesRead = 0;
    // False once the data has no complete entry left.
    auto readEntry = [&](int64_t n) {
        if (pos + entrySize > bytes.size()) return false;
        if (++entriesRead > kMaxObjectNumber + 1)
            throw ECrossReferenceError("Too many entries in cross-reference stream");
        int64_t fields[3];
        for (int f = 0; f < 3; ++f) {
            uint64_t value = 0;
            for (int b = 0; b < widths[f]; ++b) value = (value << 8) | static_cast<uint8_t>(bytes[pos++]);
            fields[f] = static_cast<int64_t>(value);
        }
        // Without a type field every entry is of type 1.
        const int64_t type = widths[0] == 0 ? 1 : fields[0];
        const auto third = static_cast<int32_t>(std::min<int64_t>(fields[2], INT32_MAX));
        if (type == 0)
            take(n, TqxXRefEntry::Free(third));
        else if (type == 1)
            take(n, TqxXRefEntry::InFile(fields[1], third));
        else if (type == 2)
            take(n, TqxXRefEntry::InStream(fields[1], third));
        // Other types name the null object: nothing to take.
        return true;
    };
    auto readRun = [&](int64_t first, int64_t count) {
        if (first < 0 || count < 0) throw ECrossReferenceError("Invalid /Index in cross-reference stream");
        CheckObjectRun(first, count);
        for (int64_t i = 0; i < count; ++i)
            if (!readEntry(first + i)) return false;
        return true;
    };

    if (auto* index = As<TqxPDFArrayObject>(dict.GetValue("/Index"))) {
        for (int i = 0; i + 1 < index->Count(); i += 2) {
            int64_t first = IntegerValue(index->GetItem(i), "/Index");
            int64_t count = IntegerValue(index->GetItem(i + 1), "/Index");
            if (!readRun(first, count)) break;
        }
    } else {
        int64_t size = IntegerValue(dict.GetValue("/Size"), "/Size");
        if (size > 0) readRun(0, size);
    }
}

// The entry bytes of a cross-reference stream: its filters undone, then the
// PNG predictor when the parameters ask for one.
std::unique_ptr<TMemoryStream> TqxDocumentLoader::DecodeXRefStreamData(TqxPDFStreamObject& stream) {
    TqxPDFDictObject& dict = *stream.Dict;
    TqxPDFObject* filter = model_.ObjectStore->Resolve(dict.GetValue("/Filter"));
    if (!filter) return std::make_unique<TMemoryStream>(std::string(stream.Data->Bytes()));
    std::vector<TqxDecodeFilter> filters = GetDecodeFilters(*filter);
    if (std::find(filters.begin(), filters.end(), TqxDecodeFilter::ftDCTDecode) != filters.end())
        return std::make_unique<TMemoryStream>(std::string(stream.Data->Bytes()));
    std::unique_ptr<TMemoryStream> data = DecodeStreamData(*stream.Data, filter);
    auto* parms = As<TqxPDFDictObject>(model_.ObjectStore->Resolve(dict.GetValue("/DecodeParms")));
    if (!parms) return data;
    TqxPDFObject* predictorValue = parms->GetValue("/Predictor");
    int64_t predictor = predictorValue ? IntegerValue(predictorValue, "/Predictor") : 1;
    if (predictor < 10) {
        if (predictor == 1) return data;
        throw EPDFException(FormatMessage("Unsupported predictor (%d)", predictor));
    }
    TqxPDFObject* columnsValue = parms->GetValue("/Columns");
    int64_t columns = columnsValue ? IntegerValue(columnsValue, "/Columns") : 1;
    if (columns < 1 || columns > 1 << 16) throw EPDFException(FormatMessage("Invalid /Columns (%d)", columns));
    data->SetPosition(0);
    return DecodePNGPrediction(*data, static_cast<int>(columns));
}

std::unique_ptr<TMemoryStream> TqxDocumentLoader::DecodePNGPrediction(TStream& source, int columns) {
    auto result = std::make_unique<TMemoryStream>();
    std::string prior(static_cast<size_t>(columns), '\0');
    std::string raw(static_cast<size_t>(columns) + 1, '\0');
    std::string row(static_cast<size_t>(columns), '\0');
    for (;;) {
        int64_t got = source.Read(raw.data(), static_cast<int64_t>(raw.size()));
        if (got <= 0) break;
        // A short last row is decoded as far as it goes.
        size_t n = static_cast<size_t>(got) - 1;
        uint8_t tag = static_cast<uint8_t>(raw[0]);
        for (size_t i = 0; i < n; ++i) {
            uint8_t x = static_cast<uint8_t>(raw[i + 1]);
            uint8_t a = i > 0 ? static_cast<uint8_t>(row[i - 1]) : 0;
            uint8_t b = static_cast<uint8_t>(prior[i]);
            uint8_t c = i > 0 ? static_cast<uint8_t>(prior[i - 1]) : 0;
            switch (tag) {
                case 0: break;
                case 1: x = static_cast<uint8_t>(x + a); break;
                case 2: x = static_cast<uint8_t>(x + b); break;
                case 3: x = static_cast<uint8_t>(x + (a + b) / 2); break;
                case 4: x = static_cast<uint8_t>(x + PaethPredictor(a, b, c)); break;
                default: throw EImproperPNGAlgorithm("Improper PNG algorithm tag in stream");
            }
            row[i] = static_cast<char>(x);
        }
        result->Write(row.data(), static_cast<int64_t>(n));
        prior.replace(0, n, row, 0, n);
        if (static_cast<size_t>(got) < raw.size()) break;
    }
    result->SetPosition(0);
    return result;
}

uint8_t TqxDocumentLoader::PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

void TqxDocumentLoader::TakeTrailerValues(const TqxPDFDictObject& dict) {
    if (model_.Trailer->RootObjectNumber == -1) {
        if (TqxPDFObject* root = dict.GetValue("/Root")) {
            auto* ref = As<TqxPDFIndirectReference>(root);
            if (!ref)
                throw ETypeError(std::string("/Root: expected IndirectReference Object, found ") +
                                 root->GetObjectTypeName());
            model_.Trailer->RootObjectNumber = ref->ObjectNumber;
        }
    }
    if (!pendingID_) {
        if (TqxPDFObject* id = dict.GetValue("/ID"))
            pendingID_ = id->Clone();
        else
            model_.Trailer->ID.reset();
    }
    if (!model_.Trailer->Encrypt) {
        if (TqxPDFObject* encrypt = dict.GetValue("/Encrypt")) model_.Trailer->Encrypt = encrypt->Clone();
    }
    if (!model_.Trailer->Info) {
        if (TqxPDFObject* info = dict.GetValue("/Info")) {
            auto* ref = As<TqxPDFIndirectReference>(info);
            if (!ref)
                throw ETypeError(std::string("/Info: expected IndirectReference Object, found ") +
                                 info->GetObjectTypeName());
            model_.Trailer->Info = CloneOf(*ref);
        }
    }
}

void TqxDocumentLoader::ReadFileIdentifier() {
    std::unique_ptr<TqxPDFObject> pending = std::move(pendingID_);
    if (!pending) return;
    if (auto* ref = As<TqxPDFIndirectReference>(pending.get())) pending = LoadObjectCopy(ref);
    // An identifier of another kind identifies nothing: the file is read as
    // one without, and the save gives it a new one.
    if (auto* array = As<TqxPDFArrayObject>(pending.get()))
        model_.Trailer->ID = CloneOf(*array);
    else
        Warning("the trailer's /ID is not an array; left out");
}

void TqxDocumentLoader::ReadObjectStreams() {
    objectStreamsPending_ = false;
    // Each object stream is read once, however many entries name it.
    std::vector<bool> streamsRead(static_cast<size_t>(xrefIndex_.Size()));
    // Objects taken from object streams are walked once all of them are
    // stored, so that a reference between two object streams finds its target.
    std::vector<TqxPDFObject*> toWalk;
    bool infoTaken = false;
    for (int64_t n = 0; n < xrefIndex_.Size(); ++n) {
        const TqxXRefEntry& entry = xrefIndex_.Find(n);
        if (entry.Kind != TqxXRefEntry::TKind::InStream) continue;
        const int64_t stream = entry.OffsetOrStream;
        if (stream <= 0 || stream >= xrefIndex_.Size() || streamsRead[static_cast<size_t>(stream)]) continue;
        streamsRead[static_cast<size_t>(stream)] = true;
        try {
            ReadObjectStream(static_cast<int32_t>(stream), toWalk, infoTaken);
        } catch (const Exception& error) {
            if (!repairing_) throw;
            Warning(FormatMessage("object stream %d left out: ", stream) + error.what());
        }
    }
    for (TqxPDFObject* value : toWalk) LoadReferencedObjects(value);
    if (infoTaken) LoadReferencedObjects(&model_.Information->InfoDict());
}

// The decoded data of object stream `number` with its /N and /First; none
// when the stream holds nothing that can be read.
std::unique_ptr<TMemoryStream> TqxDocumentLoader::ObjectStreamData(int32_t number, int64_t& count, int64_t& first) {
    const int64_t offset = xrefIndex_.OffsetOf(number);
    if (offset == 0) {
        Warning(FormatMessage("object stream %d not found; the objects it holds are missing", number));
        return nullptr;
    }
    reader_->SetPosition(offset);
    std::unique_ptr<TqxPDFIndirectObject> object = ReadIndirectObject(number);
    if (!object) return nullptr;
    auto* stream = As<TqxPDFStreamObject>(object->Value.get());
    if (!stream)
        throw ETypeError(std::string("Object stream: expected Stream Object, found ") +
                         object->Value->GetObjectTypeName());
    if (!stream->Data) return nullptr;  // its data could not be read: nothing to take from it
    TqxPDFDictObject& dict = *stream->Dict;

    std::unique_ptr<TMemoryStream> data;
    if (TqxPDFObject* filter = model_.ObjectStore->Resolve(dict.GetValue("/Filter"))) {
        std::vector<TqxDecodeFilter> filters = GetDecodeFilters(*filter);
        if (std::find(filters.begin(), filters.end(), TqxDecodeFilter::ftDCTDecode) != filters.end()) return nullptr;
        data = DecodeStreamData(*stream->Data, filter);
    } else {
        data = std::make_unique<TMemoryStream>(std::string(stream->Data->Bytes()));
    }
    // Entries name it as an object stream: a wrong /Type does not make it less of one.
    auto* type = As<TqxPDFNameObject>(dict.GetValue("/Type"));
    if (!type || type->Value != "/ObjStm") Warning(FormatMessage("object stream %d has the wrong /Type", number));

    count = IntegerValue(model_.ObjectStore->Resolve(dict.GetValue("/N")), "/N");
    first = IntegerValue(model_.ObjectStore->Resolve(dict.GetValue("/First")), "/First");
    return data;
}

std::vector<int64_t> TqxDocumentLoader::ObjectStreamMembers(int32_t number) {
    int64_t count = 0, first = 0;
    std::vector<int64_t> members;
    std::unique_ptr<TMemoryStream> data = ObjectStreamData(number, count, first);
    if (!data) return members;
    TqxPDFStreamReader reader(documentID_, data.get());
    reader.SetDataIsDecoded(true);  // its positions are no file offsets
    reader.SetPosition(0);
    for (int64_t i = 0; i < count && reader.Position() < first; ++i) {
        const int64_t objectNumber = TextToInt64(reader.ReadToken());
        TextToInt64(reader.ReadToken());
        CheckObjectNumber(objectNumber);
        members.push_back(objectNumber);
    }
    return members;
}

// The members of object stream `number` that the index places in it, each at
// its own index: a member that a newer section defines elsewhere, or a
// second member of the same number, is an older version and is passed over.
void TqxDocumentLoader::ReadObjectStream(int32_t number, std::vector<TqxPDFObject*>& toWalk,
                                            bool& infoTaken) {
    int64_t count = 0, first = 0;
    std::unique_ptr<TMemoryStream> data = ObjectStreamData(number, count, first);
    if (!data) return;
    objectStreamReader_ = std::make_unique<TqxPDFStreamReader>(documentID_, data.get());
    // The reader refers to data: it must go first, also when a parse below raises.
    struct ReleaseReader {
        std::unique_ptr<TqxPDFStreamReader>& reader;
        ~ReleaseReader() { reader.reset(); }
    } releaseReader{objectStreamReader_};
    TqxPDFStreamReader& reader = *objectStreamReader_;
    reader.SetDataIsDecoded(true);  // its positions are no file offsets
    reader.SetPosition(0);
    for (int64_t i = 0; i < count; ++i) {
        int64_t objectNumber = TextToInt64(reader.ReadToken());
        int64_t offset = TextToInt64(reader.ReadToken());
        CheckObjectNumber(objectNumber);
        const TqxXRefEntry& entry = xrefIndex_.Find(objectNumber);
        if (entry.Kind != TqxXRefEntry::TKind::InStream || entry.OffsetOrStream != number ||
            entry.GenerationOrIndex != i)
            continue;
        int64_t resume = reader.Position();
        reader.SetPosition(first + offset);
        std::unique_ptr<TqxPDFObject> value;
        try {
            value = reader.ParseObject();
        } catch (Exception& error) {
            error.SetObjectNumberIfUnknown(static_cast<int32_t>(objectNumber));
            throw;
        }
        reader.SetPosition(resume);
        if (!value) continue;

        auto* valueDict = As<TqxPDFDictObject>(value.get());
        auto* valueType = valueDict ? As<TqxPDFNameObject>(valueDict->GetValue("/Type")) : nullptr;
        bool isPagesNode = valueType && valueType->Value == "/Pages";
        if (repairing_ && model_.Trailer->RootObjectNumber <= 0 && valueType && valueType->Value == "/Catalog") {
            Warning(FormatMessage("catalog taken from object %d", objectNumber));
            model_.Trailer->RootObjectNumber = static_cast<int32_t>(objectNumber);
        }
        if (model_.Trailer->Info && objectNumber == model_.Trailer->Info->ObjectNumber) {
            if (valueDict) {
                model_.Information->SetInfoDict(CloneOf(*valueDict));
                infoTaken = true;
            }
        } else if (objectNumber == model_.Trailer->RootObjectNumber) {
            // The catalog is stored like any object; the model reading walks its entries itself.
            model_.ObjectStore->Add(std::make_unique<TqxPDFIndirectObject>(
                documentID_, static_cast<int32_t>(objectNumber), 0, std::move(value)));
        } else {
            auto stored = std::make_unique<TqxPDFIndirectObject>(documentID_, static_cast<int32_t>(objectNumber),
                                                                 0, std::move(value));
            if (!isPagesNode) {
                stored->IncUseCount();
                toWalk.push_back(stored->Value.get());
            }
            model_.ObjectStore->Add(std::move(stored));
        }
    }
}

}  // namespace qx
