// Numbers as text and back. Number text always uses "." and never depends on
// the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// The decimal digits of value, after a "-" when it is negative, appended to out.
void AppendDecimal(std::string& out, int64_t value);

// The text of a real PDF value: rounded to 10 significant digits, then
// written with exactly 10 decimals ("612.0000000000"); when more than 10
// digits would stand before the point, every digit the value needs to read
// back the same, in plain decimal form ("250000000000.0", never "2.5E11").
// A value that prints as zero has no sign; NaN and infinities print as zero.
std::string FormatPDFReal(double value);
// Rounded to 15 significant digits, shortest form without trailing zeros
// ("0.25", "612"); the exponent form ("1E-5", "1E16") above 15 integer digits
// or below 0.0001 in magnitude.
std::string FloatToStrDot(double value);

enum class TqxFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
// ffGeneral: shortest form with `precision` significant digits, exponent form
//   when the integer digits exceed precision or the magnitude is below 0.00001
//   (`digits` is the minimum count of exponent digits there).
// ffExponent: "d.dddE+dd" with `precision` significant digits and at least
//   `digits` exponent digits.
// ffFixed: `digits` decimals (exponent form when the integer digits exceed precision).
// ffNumber: as ffFixed with "," between groups of three integer digits.
// precision is clamped to 1..17, digits to 0..18 (0..4 for exponents).
std::string FloatToStrFDot(double value, TqxFloatFormat format, int precision, int digits);
// The number in text, "." as separator, an optional sign and exponent;
// anything else (surrounding blanks, "inf", "nan") raises EConvertError.
double StrToFloatDot(std::string_view text);
// True and the value when the whole text is an optional sign and decimal
// digits within the signed 32-bit range.
bool TryTextToInt(std::string_view text, int32_t& value);

}  // namespace qx
