// String and number helpers shared by the whole engine. Byte strings are
// std::string (counted, may hold zero bytes); nothing here stops at a zero
// byte or reads past the end of its input. Number text always uses "." and
// never depends on the process locale.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Keys and hashes of the security handler travel as byte arrays; all other
// byte data as std::string (counted, may hold zero bytes).
using TqxByteArray = std::vector<uint8_t>;

// ---- Hexadecimal -----------------------------------------------------------

// Two upper-case digits per byte, high nibble first, no separators.
std::string BytesToHex(std::string_view bytes);
// The same digits appended to out.
void AppendHex(std::string& out, std::string_view bytes);
// The bytes of text from index from on replaced by their digits, in place.
void BytesToHexInPlace(std::string& text, size_t from);
// True when every character is a hex digit (also for an empty text).
bool IsHexDigits(std::string_view text);
// One or two hex digits to a byte (longer texts wrap to 8 bits); false and 0
// when the text holds anything but hex digits.
bool HexToByte(std::string_view text, uint8_t& value);
// The bytes the hex digits encode; everything that is not a hex digit is
// skipped. An odd last digit counts as if followed by "0", as PDF hex strings do.
std::string HexToBytes(std::string_view hexText);
// The same for the hex digits of text from index from on, replaced by their
// bytes in place; large strings are decoded without a second buffer.
void HexToBytesInPlace(std::string& text, size_t from);
TqxByteArray HexToByteArray(std::string_view hexText);

// ---- Literal strings -------------------------------------------------------

// The text the writer puts between "(" and ")": backslash escapes for
// \b \f \n \r \t ( ) and backslash, every other byte as it is. Lossless.
std::string EscapeLiteralString(std::string_view bytes);
// Resolves the escapes of a literal string's content (without parentheses):
// \n \r \t \b \f \( \) \\ and one to three octal digits; a backslash before
// anything else is kept.
std::string UnescapeLiteralString(std::string_view text);
// As UnescapeLiteralString, but \b and \f stay two characters, and the bytes
// go into buffer from its start, at most buffer.size() of them. Returns the
// number of bytes written.
std::size_t UnescapeLiteralStringToBuffer(std::string_view text, std::span<uint8_t> buffer);
// One to three octal digits to a byte (wrapping to 8 bits); false and 0 when
// the text holds anything but octal digits.
bool OctalToByte(std::string_view text, uint8_t& value);

// ---- Numbers ---------------------------------------------------------------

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

// ---- Text ------------------------------------------------------------------

// The first n, last n, or n characters from `start` (1-based) of a byte string
// in the single-byte code page. Every byte is one character of it, so these
// cut bytes; n or start out of range clamp to the text.
std::string LeftText(std::string_view text, int n);
std::string RightText(std::string_view text, int n);
std::string MidText(std::string_view text, int start, int n);

// Every occurrence of oldText, compared without regard to case (Latin,
// Latin-1, Latin Extended-A, Greek and Cyrillic letters), replaced by
// newText, left to right, replaced text never rescanned. An empty oldText
// changes nothing.
std::u16string ReplaceTextIgnoreCase(std::u16string_view text, std::u16string_view oldText,
                                     std::u16string_view newText);

enum TqxSearchOption : uint8_t {
    soDown = 1,       // search forward from start instead of backward
    soMatchCase = 2,  // compare ASCII letters with their case
    soWholeWord = 4,  // neighbours must not be ASCII letters or digits
};
using TqxSearchOptions = uint8_t;

// Position of an occurrence of word in buffer[0, length), or -1. Backward
// (the default) finds the last occurrence that ends at or before start;
// with soDown the first one that begins at or after start.
int64_t SearchBuffer(const char* buffer, int64_t length, int64_t start, std::string_view word,
                     TqxSearchOptions options);

// Index of the first entry equal to text (case-sensitive), or -1.
int IndexOfText(std::span<const std::string_view> texts, std::string_view text);

// Reads the token that ends before `position` (1-based), skipping space, LF
// and CR (not tab) in front of position. newPosition is the position of the
// white space before the token, or 0 at the start of the text.
void ReadTokenBackward(std::string_view text, int position, int& newPosition, std::string& token);
// Reads `count` tokens backward from before `position`; tokens holds them in
// text order, each preceded by one space (" 1 0 0" for "1 0 0 rg"). Two
// white-space characters in a row make an empty token; reading stops at the
// start of the text.
void ReadTokensBackward(std::string_view text, int position, int count, std::string& tokens);

// ---- Storage ---------------------------------------------------------------

// Makes bytes' storage hold at least `needed` bytes: twice its present
// capacity, but not beyond `ceiling` (nor below needed). std::string::reserve
// itself may round up to twice the old capacity, past any ceiling.
void GrowStorage(std::string& bytes, size_t needed, size_t ceiling);

}  // namespace qx
