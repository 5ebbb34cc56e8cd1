// File-level reading: the header, the startxref offset, the trailer, and the
// raw data of a stream between "stream" and "endstream".
#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "qxPDFCrypt.h"
#include "qxPDFParsers.h"
#include "qxPDFParsers_Bytes.h"
#include "qxPDFUtils.h"
#include "qxUtils.h"

namespace qx {

namespace {

constexpr std::string_view kEndStream = "endstream";
constexpr int64_t kEndStreamLength = static_cast<int64_t>(kEndStream.size());
// Block size of the keyword searches and of the first look at a file's tail.
constexpr int64_t kSearchBlock = 64 * 1024;
// The data length of a stream whose /Length is 0: no data, and the white
// space after "stream" already skipped.
constexpr int64_t kNoData = -1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Start of the last whole-word "startxref" (any case) in data, or -1.
int64_t FindLastStartXRef(std::string_view data) {
    const auto size = static_cast<int64_t>(data.size());
    return SearchBuffer(data.data(), size, size, "startxref", soWholeWord);
}

// The number of the first run of digits after the keyword at `at`.
int64_t OffsetAfter(std::string_view data, int64_t at) {
    const auto digits = std::find_if(data.begin() + at, data.end(), IsDigit);
    const auto digitsEnd = std::find_if_not(digits, data.end(), IsDigit);
    int64_t offset = 0;
    const auto [ptr, ec] = std::from_chars(data.data() + (digits - data.begin()), data.data() + (digitsEnd - data.begin()), offset);
    if (digits == data.end() || ec != std::errc()) throw qxPDFUtils::EOffsetError();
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
    const std::string token = ReadToken();
    const std::string prefix = token.substr(0, 7);
    const bool major1 = prefix == "%PDF-1.";
    if (!major1 && prefix != "%PDF-2.") throw qxPDFUtils::EInvalidHeader(FormatMessage("Invalid PDF Header (%s)", prefix));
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
}

int64_t TqxPDFStreamReader::FindStartXRef() {
    TStream* stream = Stream();
    if (const auto bytes = stream->BytesInMemory()) {
        // Searched in place; the position does not move.
        const int64_t at = FindLastStartXRef(*bytes);
        if (at < 0) throw Exception("Invalid PDF File");
        return OffsetAfter(*bytes, at);
    }
    if (!dynamic_cast<THandleStream*>(stream)) throw Exception("Unexpected Stream Type");
    // The keyword sits near the end, so the tail usually answers. The whole
    // file is read when it does not: no match there, or a match at the very
    // start of the tail, which may be the end of a longer word.
    const int64_t size = stream->Size();
    const int64_t tailStart = std::max<int64_t>(size - kSearchBlock, 0);
    std::string data = ReadAt(*stream, tailStart, size - tailStart);
    int64_t at = FindLastStartXRef(data);
    if (at <= 0 && tailStart > 0) {
        data = ReadAt(*stream, 0, size);
        at = FindLastStartXRef(data);
    }
    if (at < 0) throw Exception("Invalid PDF File");
    return OffsetAfter(data, at);
}

std::unique_ptr<TqxPDFDictObject> TqxPDFStreamReader::ReadTrailer() {
    ScanWhile([](uint8_t c) { return c != 't'; }, nullptr);
    if (ReadString(7) != "trailer") throw qxPDFUtils::ETrailerError();
    std::unique_ptr<TqxPDFObject> value = ParseObject();
    auto* dict = As<TqxPDFDictObject>(value.get());
    if (!dict) {
        throw ETypeError(std::string("Expected Dictionary Object after trailer, found ") +
                         (value ? value->GetObjectTypeName() : "nothing"));
    }
    value.release();
    return std::unique_ptr<TqxPDFDictObject>(dict);
}

bool TqxPDFStreamReader::EndStreamAt(int64_t position) {
    SetPosition(position);
    return ReadString(kEndStreamLength) == kEndStream;
}

int64_t TqxPDFStreamReader::FindEndStreamBackward(int64_t from, int64_t downTo) {
    for (int64_t high = from; high >= downTo;) {
        const int64_t low = std::max(downTo, high - kSearchBlock + 1);
        SetPosition(low);
        const std::string block = ReadString(high - low + kEndStreamLength);
        const size_t found = std::string_view(block).rfind(kEndStream, static_cast<size_t>(high - low));
        if (found != std::string_view::npos) return low + static_cast<int64_t>(found);
        high = low - 1;
    }
    return -1;
}

int64_t TqxPDFStreamReader::FindEndStreamForward(int64_t from) {
    for (int64_t low = from;;) {
        SetPosition(low);
        const std::string block = ReadString(kSearchBlock + kEndStreamLength - 1);
        const size_t found = std::string_view(block).find(kEndStream);
        if (found != std::string_view::npos) return low + static_cast<int64_t>(found);
        if (static_cast<int64_t>(block.size()) < kSearchBlock + kEndStreamLength - 1) return -1;
        low += kSearchBlock;
    }
}

std::unique_ptr<TMemoryStream> TqxPDFStreamReader::ReadStreamData(int64_t length, int32_t objectNumber,
                                                                  int32_t generationNumber, bool decrypt) {
    const auto [start, dataLength] = LocateStreamData(length);
    SetPosition(start);
    const bool decrypting = decryptor_ && decrypt;
    std::optional<std::string_view> file;
    if (streamDataBorrowed_ && !decrypting) file = Stream()->BytesInMemory();
    std::unique_ptr<TMemoryStream> result;
    if (dataLength > 0 && file && start + dataLength <= static_cast<int64_t>(file->size())) {
        result = TMemoryStream::Borrowing(file->substr(static_cast<size_t>(start), static_cast<size_t>(dataLength)));
        SetPosition(start + dataLength);
    } else {
        result = std::make_unique<TMemoryStream>(dataLength > 0 ? ReadString(dataLength) : std::string());
        if (dataLength > 0 && decrypting) decryptor_->DecryptStream(*result, objectNumber, generationNumber);
    }
    FinishStreamData(dataLength);
    return result;
}

void TqxPDFStreamReader::SkipStreamData(int64_t length) {
    const auto [start, dataLength] = LocateStreamData(length);
    SetPosition(start + std::max<int64_t>(dataLength, 0));
    FinishStreamData(dataLength);
}

std::pair<int64_t, int64_t> TqxPDFStreamReader::LocateStreamData(int64_t length) {
    SkipWhiteSpace();
    // A negative /Length cannot be searched from; the stream is unreadable.
    if (ReadString(6) != "stream" || length < 0) throw qxPDFUtils::EStreamReadError();
    if (length == 0) {
        SkipWhiteSpace();
        return {Position(), kNoData};
    }
    ScanWhile([](uint8_t c) { return c == ' ' || c == '\t'; }, nullptr);
    if (HasByte() && *cur_ == '\r') ++cur_;
    if (HasByte() && *cur_ == '\n') ++cur_;
    const int64_t start = Position();
    const int64_t available = std::max<int64_t>(Size() - start, 0);
    bool lengthIsRight = false;
    if (length <= available) {
        SetPosition(start + length);
        SkipWhiteSpace();
        lengthIsRight = ReadString(kEndStreamLength) == kEndStream;
    }
    if (!lengthIsRight) {
        // The keyword is searched for; everything before it is data. Only
        // positions with nine bytes left can hold it.
        const int64_t lastCandidate = start + std::min(length, available - kEndStreamLength + 1) - 1;
        int64_t found = FindEndStreamBackward(lastCandidate, std::max<int64_t>(start - kEndStreamLength, 0));
        if (found < 0 && length < available) found = FindEndStreamForward(start + length + 1);
        if (found < 0) throw qxPDFUtils::EEndStreamError();
        length = found - start;
    }
    // A length of 0 or 1 found by the search may sit right on the keyword.
    const bool hasData = length > 1 || (length >= 0 && !EndStreamAt(start));
    return {start, hasData ? length : 0};
}

void TqxPDFStreamReader::FinishStreamData(int64_t dataLength) {
    if (dataLength != kNoData) SkipWhiteSpace();
    if (ReadString(kEndStreamLength) != kEndStream) throw qxPDFUtils::EEndStreamError();
}

}  // namespace qx
