// File-level reading: the header, the startxref offset, the trailer, and the
// raw data of a stream between "stream" and "endstream".
#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "qxPDFParsers.h"
#include "qxPDFParsers_Bytes.h"
#include "qxReadErrors.h"
#include "qxTextSearch.h"

namespace qx {

namespace {

constexpr std::string_view kEndStream = "endstream";
constexpr int64_t kEndStreamLength = static_cast<int64_t>(kEndStream.size());
// Block size of the keyword searches and of the first look at a file's tail.
constexpr int64_t kSearchBlock = 64 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Start of the last whole-word "startxref" (any case) in data, or -1.
int64_t FindLastStartXRef(std::string_view data) {
    const auto size = static_cast<int64_t>(data.size());
    return SearchBuffer(data.data(), size, size, "startxref", soWholeWord);
}

// The number of the first run of digits after the keyword at `at`; data
// starts at offset `base` of the file.
int64_t OffsetAfter(std::string_view data, int64_t at, int64_t base) {
    const auto digits = std::find_if(data.begin() + at, data.end(), IsDigit);
    const auto digitsEnd = std::find_if_not(digits, data.end(), IsDigit);
    int64_t offset = 0;
    const auto [ptr, ec] = std::from_chars(data.data() + (digits - data.begin()), data.data() + (digitsEnd - data.begin()), offset);
    if (digits == data.end() || ec != std::errc()) {
        qxPDFUtils::EOffsetError error;
        error.SetOffsetIfUnknown(base + at);
        throw error;
    }
    return offset;
}

std::string ReadAt(TStream& stream, int64_t position, int64_t count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    stream.Seek(position, TSeekOrigin::soBeginning);
    bytes.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(bytes.data(), count), 0)));
    return bytes;
}

}  // namespace

TqxPDFVersion TqxPDFStreamReader::ReadHeader() {
    // Some writers put a few bytes (a mail header, a byte-order mark) before it.
    constexpr int64_t kHeaderSearch = 1024;
    SetPosition(0);
    const size_t found = PeekString(kHeaderSearch + 5).find("%PDF-");
    headerOffset_ = found == std::string::npos ? 0 : static_cast<int64_t>(found);
    SetPosition(headerOffset_);
    try {
        const std::string token = ReadToken();
        const std::string prefix = token.substr(0, 7);
        const bool major1 = prefix == "%PDF-1.";
        if (!major1 && prefix != "%PDF-2.")
            throw qxPDFUtils::EInvalidHeader(FormatMessage("Invalid PDF Header (%s)", prefix));
        const std::string minorText = token.substr(7, 1);
        if (minorText.empty() || !IsDigit(minorText[0])) {
            throw EConvertError(FormatMessage("'%s' is not a valid integer value", minorText));
        }
        const int minor = minorText[0] - '0';
        // A minor version newer than the newest one known (some writers claim
        // 1.8 for 1.7 with extensions) is read as that newest one, as other
        // readers do; what it may add is kept as it stands.
        headerVersionGuessed_ = major1 ? minor > 7 : minor > 0;
        if (major1) return static_cast<TqxPDFVersion>(std::min(minor, 7));
        return TqxPDFVersion::pvPDF20;
    } catch (Exception& error) {
        NoteOffset(error, headerOffset_);
        throw;
    }
}

int64_t TqxPDFStreamReader::FindStartXRef() {
    TStream* stream = Stream();
    if (const auto bytes = stream->BytesInMemory()) {
        // Searched in place; the position does not move.
        const int64_t at = FindLastStartXRef(*bytes);
        if (at < 0) throw Exception("Invalid PDF File");
        return OffsetAfter(*bytes, at, 0);
    }
    if (!dynamic_cast<THandleStream*>(stream)) throw Exception("Unexpected Stream Type");
    // The keyword sits near the end, so the tail usually answers. The whole
    // file is read when it does not: no match there, or a match at the very
    // start of the tail, which may be the end of a longer word.
    const int64_t size = stream->Size();
    const int64_t tailStart = std::max<int64_t>(size - kSearchBlock, 0);
    std::string data = ReadAt(*stream, tailStart, size - tailStart);
    int64_t base = tailStart;
    int64_t at = FindLastStartXRef(data);
    if (at <= 0 && tailStart > 0) {
        data = ReadAt(*stream, 0, size);
        base = 0;
        at = FindLastStartXRef(data);
    }
    if (at < 0) throw Exception("Invalid PDF File");
    return OffsetAfter(data, at, base);
}

std::unique_ptr<TqxPDFDictObject> TqxPDFStreamReader::ReadTrailer() {
    ScanWhile([](uint8_t c) { return c != 't'; }, nullptr);
    const int64_t keyword = Position();
    try {
        if (ReadString(7) != "trailer") throw qxPDFUtils::ETrailerError();
        std::unique_ptr<TqxPDFObject> value = ParseObject();
        auto* dict = As<TqxPDFDictObject>(value.get());
        if (!dict) {
            throw ETypeError(std::string("Expected Dictionary Object after trailer, found ") +
                             (value ? value->GetObjectTypeName() : "nothing"));
        }
        value.release();
        return std::unique_ptr<TqxPDFDictObject>(dict);
    } catch (Exception& error) {
        NoteOffset(error, keyword);
        throw;
    }
}

TqxPDFStreamReader::StreamEnd TqxPDFStreamReader::StreamEndAt(int64_t position) {
    // A keyword only counts as a token: "endstream" followed by white space
    // and "endobj" (or the end of the data), "endobj" with white space
    // before it and no longer word after it. Binary data may run right up to
    // "endstream", so nothing is asked of the byte before that keyword.
    SetPosition(position - 1);
    const std::string bytes = ReadString(1 + kEndStreamLength + 1);
    if (bytes.empty()) return StreamEnd::kNone;
    const std::string_view word = std::string_view(bytes).substr(1);
    if (word.substr(0, kEndStreamLength) == kEndStream) {
        if (word.size() == kEndStream.size()) return StreamEnd::kEndStream;  // the end of the data
        if (!parserbytes::IsWhiteSpace(static_cast<uint8_t>(word.back()))) return StreamEnd::kNone;
        SetPosition(position + kEndStreamLength);
        SkipWhiteSpace();
        return !HasByte() || NextBytesAre("endobj") ? StreamEnd::kEndStream : StreamEnd::kNone;
    }
    constexpr std::string_view kEndObj = "endobj";
    if (!parserbytes::IsWhiteSpace(static_cast<uint8_t>(bytes[0])) || word.substr(0, kEndObj.size()) != kEndObj)
        return StreamEnd::kNone;
    if (word.size() > kEndObj.size() && !parserbytes::IsTokenDelimiter(static_cast<uint8_t>(word[kEndObj.size()])))
        return StreamEnd::kNone;
    return StreamEnd::kEndObj;
}

std::pair<int64_t, TqxPDFStreamReader::StreamEnd> TqxPDFStreamReader::FindStreamEnd(int64_t from) {
    constexpr std::string_view kEnd = "end";
    constexpr auto kOverlap = static_cast<int64_t>(kEnd.size()) - 1;
    for (int64_t low = from;; low += kSearchBlock) {
        SetPosition(low);
        const std::string block = ReadString(kSearchBlock + kOverlap);
        for (size_t found = block.find(kEnd); found != std::string::npos; found = block.find(kEnd, found + 1)) {
            const int64_t at = low + static_cast<int64_t>(found);
            if (const StreamEnd end = StreamEndAt(at); end != StreamEnd::kNone) return {at, end};
        }
        if (static_cast<int64_t>(block.size()) < kSearchBlock + kOverlap) return {-1, StreamEnd::kNone};
    }
}

std::unique_ptr<TMemoryStream> TqxPDFStreamReader::ReadStreamData(int64_t length, int32_t objectNumber,
                                                                  int32_t generationNumber, bool decrypt) {
    SkipWhiteSpace();
    const int64_t keyword = Position();
    try {
        const StreamSpan span = LocateStreamData(length);
        SetPosition(span.start);
        const bool decrypting = decryptor_ && decrypt;
        std::optional<std::string_view> file;
        if (streamDataBorrowed_ && !decrypting) file = Stream()->BytesInMemory();
        std::unique_ptr<TMemoryStream> result;
        if (span.length > 0 && file && span.start + span.length <= static_cast<int64_t>(file->size())) {
            result = TMemoryStream::Borrowing(
                file->substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length)));
        } else {
            result = std::make_unique<TMemoryStream>(span.length > 0 ? ReadString(span.length) : std::string());
            if (span.length > 0 && decrypting) decryptor_.DecryptStream(*result, objectNumber, generationNumber);
        }
        SetPosition(span.resume);
        return result;
    } catch (Exception& error) {
        // Data that cannot be found or decrypted is the stream's, as a whole.
        NoteOffset(error, keyword);
        error.SetObjectNumberIfUnknown(objectNumber);
        throw;
    }
}

void TqxPDFStreamReader::SkipStreamData(int64_t length) {
    SkipWhiteSpace();
    const int64_t keyword = Position();
    try {
        SetPosition(LocateStreamData(length).resume);
    } catch (Exception& error) {
        NoteOffset(error, keyword);
        throw;
    }
}

TqxPDFStreamReader::StreamSpan TqxPDFStreamReader::LocateStreamData(int64_t length) {
    streamRepair_.clear();
    if (ReadString(6) != "stream") throw qxPDFUtils::EStreamReadError();
    if (length == 0) {
        // Nothing but white space and comments before "endstream": no data.
        const int64_t afterKeyword = Position();
        SkipWhiteSpace();
        if (ReadWord(kEndStream)) return {Position(), 0, Position()};
        SetPosition(afterKeyword);
    }
    ScanWhile([](uint8_t c) { return c == ' ' || c == '\t'; }, nullptr);
    if (HasByte() && *cur_ == '\r') ++cur_;
    if (HasByte() && *cur_ == '\n') ++cur_;
    const int64_t start = Position();
    if (length > 0 && length <= std::max<int64_t>(Size() - start, 0)) {
        SetPosition(start + length);
        SkipWhiteSpace();
        if (ReadWord(kEndStream)) return {start, length, Position()};
    }
    // The length is wrong or unknown: the data runs to the keyword, the line
    // end before it included.
    const auto [end, kind] = FindStreamEnd(start);
    if (kind == StreamEnd::kNone) throw qxPDFUtils::EEndStreamError();
    const std::string given = length < 0 ? "no usable /Length" : "/Length " + std::to_string(length) + " is wrong";
    if (kind == StreamEnd::kEndStream) {
        streamRepair_ = given + "; the data runs to endstream";
        return {start, end - start, end + kEndStreamLength};
    }
    // The object ends without "endstream": a length that fits is believed.
    if (length >= 0 && start + length <= end) {
        streamRepair_ = "endstream missing; the data is /Length long";
        return {start, length, end};
    }
    streamRepair_ = given + " and endstream missing; the data runs to endobj";
    return {start, end - start, end};
}

}  // namespace qx
