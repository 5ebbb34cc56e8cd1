// Bytes as hexadecimal digits and back. Byte strings are std::string
// (counted, may hold zero bytes); nothing here stops at a zero byte or reads
// past the end of its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Keys and hashes of the security handler travel as byte arrays; all other
// byte data as std::string (counted, may hold zero bytes).
using TqxByteArray = std::vector<uint8_t>;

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

// UTF-16 text from the digits of a hex string. With a leading "FEFF" (any
// case) the digits are big-endian UTF-16 code units (a "." stands for itself,
// an inner "FEFF" is skipped); otherwise they are bytes in the single-byte
// code page.
std::u16string HexToWideText(std::string_view hexText);

}  // namespace qx
