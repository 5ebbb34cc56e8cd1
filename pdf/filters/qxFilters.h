// Stream filters: each turns the whole data of a stream into its encoded or
// decoded form. Filters are created for one call and keep no state between
// calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Exception.h"
#include "Stream.h"

namespace qx {

namespace qxFilters {

// Decoded data that would grow beyond the filter's limit (a stream that
// inflates to gigabytes, for example).
class EDecodedSizeError : public Exception {
public:
    explicit EDecodedSizeError(int64_t limit);
};

}  // namespace qxFilters

// The base of all filters. The stream forms read the source from its first
// byte to its end, whatever its position, and give a new stream at position 0;
// every filter works on the whole data at once, so they wrap the byte-string
// forms. A form a filter does not offer gives no result (nullptr or empty bytes).
class TqxFilter {
public:
    // Decoded results may not grow beyond this many bytes unless a filter is
    // told otherwise.
    static constexpr int64_t kDefaultMaxDecodedSize = int64_t{1} << 30;

    virtual ~TqxFilter() = default;

    // Level: 0 none, 1 fastest, 2 default, 3 maximum.
    virtual std::unique_ptr<TMemoryStream> CompressStream(TStream& source, int level);
    virtual std::string CompressString(std::string_view data, int level);
    virtual std::unique_ptr<TMemoryStream> EncodeStream(TStream& source);
    virtual std::string EncodeString(std::string_view data);
    // DecodeString of the source's bytes.
    virtual std::unique_ptr<TMemoryStream> DecodeStream(TStream& source);
    virtual std::string DecodeString(std::string_view data) = 0;

    int64_t MaxDecodedSize() const { return maxDecodedSize_; }
    void SetMaxDecodedSize(int64_t bytes) { maxDecodedSize_ = bytes; }

protected:
    // Raises EDecodedSizeError when a result of this size is too large.
    void CheckDecodedSize(size_t size) const;
    // Makes room for `more` bytes at the end of a decoded result: raises
    // EDecodedSizeError past the limit. Storage grows geometrically but never
    // beyond the limit, so a result near the limit does not hold twice its size.
    void ReserveDecoded(std::string& out, size_t more) const {
        const size_t needed = out.size() + more;
        if (needed > out.capacity() || needed > static_cast<uint64_t>(maxDecodedSize_)) GrowDecoded(out, needed);
    }
    // The first storage for a result expected to be about `size` bytes, within the limit.
    void ReserveDecodedUpTo(std::string& out, size_t size) const;

    // EncodeString of the source's bytes, for the filters that encode.
    std::unique_ptr<TMemoryStream> EncodeThroughString(TStream& source);
    // The whole data of a stream: a memory stream's own bytes, or a copy read
    // into storage.
    static std::string_view AllBytes(TStream& source, std::string& storage);

private:
    void GrowDecoded(std::string& out, size_t needed) const;

    int64_t maxDecodedSize_ = kDefaultMaxDecodedSize;
};

// /FlateDecode through zlib.
class TqxFlateFilter : public TqxFilter {
public:
    std::unique_ptr<TMemoryStream> CompressStream(TStream& source, int level) override;
    std::string CompressString(std::string_view data, int level) override;
    // The bytes before a cut in the data are the result; a zlib error raises
    // qxZLib::EZDecompressionError.
    std::string DecodeString(std::string_view data) override;
};

// /LZWDecode, decoding only, with the early change of code widths.
class TqxLZWFilter : public TqxFilter {
public:
    std::string DecodeString(std::string_view data) override;

private:
    // The string table, each entry as its prefix code and its last byte.
    struct Entry {
        uint16_t prefix;
        uint8_t last;
        uint8_t first;
        uint32_t length;
    };
    void ResetTable();
    void AppendEntry(uint16_t code, std::string& out) const;

    std::vector<Entry> table_;
};

// /ASCIIHexDecode.
class TqxAsciiHexFilter : public TqxFilter {
public:
    std::unique_ptr<TMemoryStream> EncodeStream(TStream& source) override { return EncodeThroughString(source); }
    std::string EncodeString(std::string_view data) override;
    std::string DecodeString(std::string_view data) override;
};

// /ASCII85Decode (also /A85).
class TqxAscii85Filter : public TqxFilter {
public:
    std::unique_ptr<TMemoryStream> EncodeStream(TStream& source) override { return EncodeThroughString(source); }
    std::string EncodeString(std::string_view data) override;
    std::string DecodeString(std::string_view data) override;
};

// /RunLengthDecode.
class TqxRLEFilter : public TqxFilter {
public:
    std::unique_ptr<TMemoryStream> EncodeStream(TStream& source) override { return EncodeThroughString(source); }
    std::string EncodeString(std::string_view data) override;
    std::string DecodeString(std::string_view data) override;
};

}  // namespace qx
