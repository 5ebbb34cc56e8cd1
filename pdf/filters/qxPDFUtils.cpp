// Object helpers, store keys and UTF-16 text strings.
#include "qxPDFUtils.h"

#include <algorithm>

#include "CodePage.h"
#include "qxUtils.h"

namespace qx {

namespace {
// Looks for the digits FEFF at index at, in either case; OR with 0x20 lower-cases ASCII letters
// and leaves digits as they are.
bool StartsWithByteOrderMark(std::string_view hex, std::size_t at) {
    if (hex.size() < at + 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = static_cast<char>(hex[at + i] | 0x20);  // ASCII lower case
        if (c != "feff"[i]) return false;
    }
    return true;
}
}  // namespace

std::u16string HexToWideText(std::string_view hexText) {
    if (!StartsWithByteOrderMark(hexText, 0)) return AnsiToWide(HexToBytes(hexText));
    // The whole text is decoded: cutting it after a fixed number of characters
    // would lose the end of long titles and form values.
    std::u16string out;
    // Past the mark, each step reads four digits as one big-endian code unit: "FEFF0041" gives
    // u'A'.
    std::size_t i = 4;
    while (i < hexText.size()) {
        if (hexText[i] == '.') {
            out.push_back(u'.');
            ++i;
        }
        // The mark can repeat inside the text; each occurrence is skipped, and the loop ends if
        // nothing follows it.
        if (StartsWithByteOrderMark(hexText, i)) i += 4;
        if (i >= hexText.size()) break;
        uint8_t high, low;
        HexToByte(hexText.substr(i, 2), high);
        HexToByte(hexText.substr(std::min(i + 2, hexText.size()), 2), low);
        out.push_back(static_cast<char16_t>((high << 8) | low));
        i += 4;
    }
    return out;
}

int DigitCount(int64_t n) {
    // The magnitude is taken in unsigned arithmetic so that INT64_MIN, whose negation does not fit
    // int64_t, still counts 19 digits.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

int32_t MakeObjectKey(int32_t documentID, int32_t objectNumber, int32_t generationNumber) {
    // Unsigned arithmetic wraps modulo 2^32, which keeps exactly the low 32 bits.
    const auto power10 = [](int exponent) {
        uint32_t p = 1;
        while (exponent-- > 0) p *= 10;
        return p;
    };
    // documentID moves left by as many decimal places as objectNumber has digits: 101 and 5 give
    // 1015, then generation 0 gives 10150.
    uint32_t key = static_cast<uint32_t>(documentID) * power10(DigitCount(objectNumber)) +
                   static_cast<uint32_t>(objectNumber);
    key = key * power10(DigitCount(generationNumber)) + static_cast<uint32_t>(generationNumber);
    return static_cast<int32_t>(key);
}

double GetNumberValue(const TqxPDFObject* obj) {
    // Integer objects are tried before reals; each value is returned as a double.
    if (const auto* integer = As<TqxPDFIntegerObject>(obj)) return integer->Value;
    if (const auto* real = As<TqxPDFRealObject>(obj)) return real->Value;
    throw qxPDFUtils::EUnexpectedObjectError();
}

std::array<double, 4> ReadRectangle(const TqxPDFArrayObject* array) {
    if (array == nullptr) throw qxPDFUtils::EUnexpectedObjectError();
    // Braced initialisation evaluates the four reads left to right, so the first item that is not
    // a number raises, and items past the fourth are ignored.
    return {GetNumberValue(array->GetItem(0)), GetNumberValue(array->GetItem(1)),
            GetNumberValue(array->GetItem(2)), GetNumberValue(array->GetItem(3))};
}

std::unique_ptr<TqxPDFIndirectReference> CreateReference(const TqxPDFIndirectObject& obj) {
    return std::make_unique<TqxPDFIndirectReference>(obj.DocumentID, obj.ObjectNumber, obj.GenerationNumber);
}

bool IsCrossReferenceStream(const TqxPDFDictObject& streamDict) {
    // Only a name object under /Type counts; another kind of value gives false.
    const auto* type = As<TqxPDFNameObject>(streamDict.GetValue("/Type"));
    return type && type->Value == "/XRef";
}

}  // namespace qx
