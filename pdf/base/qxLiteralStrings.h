// The escapes of PDF literal strings, written and resolved losslessly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qx {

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

}  // namespace qx
