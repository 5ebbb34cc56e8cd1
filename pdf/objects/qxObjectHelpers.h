// Object store keys and small helpers over objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "qxObjectErrors.h"
#include "qxPDFObjects.h"

namespace qx {

// Number of decimal digits of n (of its magnitude); 1 for 0.
int DigitCount(int64_t n);
// The three numbers' decimal digits read as one number, kept to its low 32
// bits: MakeObjectKey(101, 5, 0) == 10150. Different triples may collide.
int32_t MakeObjectKey(int32_t documentID, int32_t objectNumber, int32_t generationNumber);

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

}  // namespace qx
