// Cutting, searching and token-reading over byte strings in the single-byte
// code page, and case-blind replacement in UTF-16 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qx {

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

}  // namespace qx
