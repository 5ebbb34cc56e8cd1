// The process-wide single-byte code page that stands in for the system's
// ANSI code page, and the conversions between byte strings, UTF-16 and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qx {

// The code pages that can be selected. Every byte of each has a UTF-16
// counterpart (bytes the code page leaves undefined map to U+0080..U+009F),
// so bytes -> UTF-16 -> bytes gives back the same bytes.
constexpr unsigned kCodePageCyrillic = 1251;  // the default
constexpr unsigned kCodePageWestern = 1252;

// The current code page number.
unsigned AnsiCodePage();
// Selects the code page for the whole process; false (and no change) for an
// unknown number. Safe to call while other threads convert.
bool SetAnsiCodePage(unsigned codePage);

// Bytes in the current code page to UTF-16.
std::u16string AnsiToWide(std::string_view bytes);
// UTF-16 to bytes in the current code page; a character the code page cannot
// hold becomes '?' (one per character, a surrogate pair included).
std::string WideToAnsi(std::u16string_view text);

// UTF-8 (file names) to UTF-16. A byte that does not start a well-formed
// UTF-8 sequence is taken as one character of the current code page.
std::u16string Utf8ToWide(std::string_view bytes);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);

}  // namespace qx
