// Object store keys and small helpers over objects.
#include "qxObjectHelpers.h"

namespace qx {

// Negates in unsigned arithmetic so INT64_MIN has a magnitude too. -305 gives 3, and 0 gives 1
// because the count starts at one digit.
int DigitCount(int64_t n) {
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
    // Shifts each number left by the next one's digit count: (101, 5, 0) gives 101*10+5 = 1015,
    // then 1015*10+0 = 10150. A negative number enters as its 32-bit unsigned form.
    uint32_t key = static_cast<uint32_t>(documentID) * power10(DigitCount(objectNumber)) +
                   static_cast<uint32_t>(objectNumber);
    key = key * power10(DigitCount(generationNumber)) + static_cast<uint32_t>(generationNumber);
    return static_cast<int32_t>(key);
}

double GetNumberValue(const TqxPDFObject* obj) {
    if (const auto* integer = As<TqxPDFIntegerObject>(obj)) return integer->Value;
    if (const auto* real = As<TqxPDFRealObject>(obj)) return real->Value;
    throw qxPDFUtils::EUnexpectedObjectError();
}

std::array<double, 4> ReadRectangle(const TqxPDFArrayObject* array) {
    if (array == nullptr) throw qxPDFUtils::EUnexpectedObjectError();
    // GetItem returns nullptr past the end, so an array shorter than four raises through
    // GetNumberValue.
    return {GetNumberValue(array->GetItem(0)), GetNumberValue(array->GetItem(1)),
            GetNumberValue(array->GetItem(2)), GetNumberValue(array->GetItem(3))};
}

std::unique_ptr<TqxPDFIndirectReference> CreateReference(const TqxPDFIndirectObject& obj) {
    return std::make_unique<TqxPDFIndirectReference>(obj.DocumentID, obj.ObjectNumber, obj.GenerationNumber);
}

bool IsCrossReferenceStream(const TqxPDFDictObject& streamDict) {
    // /Type must be a name given directly; an indirect reference to a name does not count.
    const auto* type = As<TqxPDFNameObject>(streamDict.GetValue("/Type"));
    return type && type->Value == "/XRef";
}

}  // namespace qx
