// The filter chain a stream's /Filter entry names, applied to its data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Stream.h"
#include "qxPDFObjects.h"
#include "qxReadErrors.h"

namespace qx {

// The filters a /Filter entry can name, in this order.
enum class TqxDecodeFilter : uint8_t {
    ftASCIIHexDecode,
    ftASCII85Decode,
    ftFlateDecode,
    ftRunLengthDecode,
    ftLZWDecode,
    ftCCITTFaxDecode,
    ftDCTDecode,
};
// Filters in the order of the /Filter value (the first is undone first).
using TqxDecodeFilters = std::vector<TqxDecodeFilter>;

// The filter names in TqxDecodeFilter order, for turning a name back into a
// value with IndexOfText.
extern const std::array<std::string_view, 7> DecodeFilterNames;

// The filter a name selects; "/A85" is ASCII85. Any other name raises
// qxPDFUtils::EUnsupportedFilterError "Unsupported filter (%s)".
TqxDecodeFilter GetDecodeFilter(std::string_view nameText);
// The filters of a /Filter value (already resolved): a name or an array of
// names. An array item of another kind raises ETypeError; a value of another
// kind qxPDFUtils::EUnexpectedFilterObject "Unexpected filter object, found (%s)".
TqxDecodeFilters GetDecodeFilters(const TqxPDFObject& filterObj);
// The most a decode chain holds at once: the data one filter reads plus what
// it writes (each stage's input is released before the next stage runs).
constexpr int64_t kMaxDecodeChainHeld = int64_t{1} << 30;
// A new stream with the bytes of data decoded by every filter filterObj names
// (a copy when filterObj is nullptr). data itself is not changed. JPEG and
// CCITT data stay as they are. A stage whose input and output together would
// exceed maxHeld raises qxFilters::EDecodedSizeError with maxHeld.
std::unique_ptr<TMemoryStream> DecodeStreamData(const TMemoryStream& data, const TqxPDFObject* filterObj,
                                                int64_t maxHeld = kMaxDecodeChainHeld);
// Replaces the bytes of data by their decoding with one filter. Trailing CR
// and LF bytes are removed first, and ASCIIHex data gets its ">" when it
// lacks one; JPEG and CCITT data are then left as they are. The decoded
// bytes may take what data leaves of maxHeld, else
// qxFilters::EDecodedSizeError with maxHeld.
void ApplyDecodeFilter(TqxDecodeFilter filter, TMemoryStream& data, int64_t maxHeld = kMaxDecodeChainHeld);
// The same on a byte string, except that CCITT data raises
// qxPDFUtils::EUnsupportedFilterError "Unsupported filter".
std::string DecodeStringData(TqxDecodeFilter filter, std::string bytes);

}  // namespace qx
