// Helpers that know PDF objects and syntax, and the exceptions of the reader
// and the filter chain.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <vector>

#include "Exception.h"
#include "Stream.h"
#include "qxPDFObjects.h"

namespace qx {

// ---- Exceptions --------------------------------------------------------------
// Each derives directly from qx::Exception and takes its message (formatted by
// the raiser where the text has a placeholder). Texts that never vary are the
// defaults.
namespace qxPDFUtils {

// "Unexpected Error", "Unexpected PDF object encountered"
class EUnexpectedError : public Exception {
public:
    using Exception::Exception;
};

class ETrailerError : public Exception {
public:
    explicit ETrailerError(std::string message = "Error reading PDF trailer") : Exception(std::move(message)) {}
};

// "Error reading PDF string (%s)"
class EStringReadError : public Exception {
public:
    using Exception::Exception;
};

// "Error reading PDF array (%s)"
class EArrayReadError : public Exception {
public:
    using Exception::Exception;
};

// "Error reading PDF name string (%s)"
class ENameReadError : public Exception {
public:
    using Exception::Exception;
};

// "Error reading PDF dictionary (%s)"
class EDictionaryReadError : public Exception {
public:
    using Exception::Exception;
};

class EStreamReadError : public Exception {
public:
    explicit EStreamReadError(std::string message = "Error reading PDF stream") : Exception(std::move(message)) {}
};

class EInvalidObjectNo : public Exception {
public:
    using Exception::Exception;
};

class EEndStreamError : public Exception {
public:
    explicit EEndStreamError(std::string message = "Expected PDF endstream") : Exception(std::move(message)) {}
};

// "Expected boolean (%s) object"
class EBooleanError : public Exception {
public:
    using Exception::Exception;
};

class ENullObjectError : public Exception {
public:
    explicit ENullObjectError(std::string message = "Expected PDF null object") : Exception(std::move(message)) {}
};

class EOffsetError : public Exception {
public:
    explicit EOffsetError(std::string message = "Error reading document. Unable to read offset") : Exception(std::move(message)) {}
};

// "Invalid PDF Header (%s)"
class EInvalidHeader : public Exception {
public:
    using Exception::Exception;
};

class EInvalidPermission : public Exception {
public:
    explicit EInvalidPermission(std::string message = "Invalid permission in encryption dictionary") : Exception(std::move(message)) {}
};

class EUnexpectedObjectError : public Exception {
public:
    explicit EUnexpectedObjectError(std::string message = "Unexpected PDF object encountered") : Exception(std::move(message)) {}
};

// "Unsupported filter (%s)", "Unsupported filter"
class EUnsupportedFilterError : public Exception {
public:
    using Exception::Exception;
};

// "Unexpected filter object, found (%s)"
class EUnexpectedFilterObject : public Exception {
public:
    using Exception::Exception;
};

class EInvalidIndex : public Exception {
public:
    explicit EInvalidIndex(std::string message = "Index Out Of Bounds!") : Exception(std::move(message)) {}
};

}  // namespace qxPDFUtils

// ---- Text strings ------------------------------------------------------------

// UTF-16 text from the digits of a hex string. With a leading "FEFF" (any
// case) the digits are big-endian UTF-16 code units (a "." stands for itself,
// an inner "FEFF" is skipped); otherwise they are bytes in the single-byte
// code page.
std::u16string HexToWideText(std::string_view hexText);

// ---- Object store keys -------------------------------------------------------

// Number of decimal digits of n (of its magnitude); 1 for 0.
int DigitCount(int64_t n);
// The three numbers' decimal digits read as one number, kept to its low 32
// bits: MakeObjectKey(101, 5, 0) == 10150. Different triples may collide.
int32_t MakeObjectKey(int32_t documentID, int32_t objectNumber, int32_t generationNumber);

// ---- Objects -----------------------------------------------------------------

// The value of an integer or real object; any other object (a 64-bit integer
// and nullptr included) raises qxPDFUtils::EUnexpectedObjectError.
double GetNumberValue(const TqxPDFObject* obj);
// The first four items of an array through GetNumberValue, in array order. A
// missing item (or a missing array) raises qxPDFUtils::EUnexpectedObjectError.
std::array<double, 4> ReadRectangle(const TqxPDFArrayObject* array);
// A new reference to the object (its document, number and generation).
std::unique_ptr<TqxPDFIndirectReference> CreateReference(const TqxPDFIndirectObject& obj);
// True for the dictionary of a cross-reference stream (/Type /XRef given
// directly). Such streams are never encrypted: their data is written and read
// as it is, even in an encrypted file.
bool IsCrossReferenceStream(const TqxPDFDictObject& streamDict);

// ---- Filter chain ------------------------------------------------------------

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
