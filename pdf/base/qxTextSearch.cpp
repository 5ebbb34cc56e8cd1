// Cutting, replacing, searching and backward tokenising of text.
#include "qxTextSearch.h"

#include <algorithm>
#include <array>

namespace qx {

namespace {

// A letter's lower-case partner for the scripts a PDF title or form text is
// likely to use; the comparison of ReplaceTextIgnoreCase folds both sides.
char16_t FoldCase(char16_t c) {
    // A Latin Extended-A or Cyrillic pair holds upper and lower case in adjacent code units, so
    // the partner is c + 1 when c has the parity of the capitals: 0x0100 gives 0x0101 through
    // evenUpper, and 0x0139 gives 0x013A through oddUpper. A code unit of the other parity is
    // already lower case and comes back unchanged.
    const auto evenUpper = [c]() -> char16_t { return (c % 2 == 0) ? c + 1 : c; };
    const auto oddUpper = [c]() -> char16_t { return (c % 2 == 1) ? c + 1 : c; };
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    // Latin-1 capitals sit 32 below their partners; 0xD7 lies inside the range but is left as it
    // is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if ((c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177))
        return evenUpper();
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return oddUpper();
    if (c == 0x0178) return 0x00FF;
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 32;
    // These capitals sit 80 below their partners: 0x0401 becomes 0x0451.
    if (c >= 0x0400 && c <= 0x040F) return c + 80;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;
    if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x04FF))
        return evenUpper();
    return c;
}

bool IsAsciiAlphaNumeric(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Built at compile time. Only 'A' to 'Z' fold, so bytes of 0x80 and above always compare exactly,
// whatever the options.
constexpr std::array<uint8_t, 256> MakeByteTable(bool foldAsciiCase) {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(foldAsciiCase && i >= 'A' && i <= 'Z' ? i + 32 : i);
    return table;
}
// SearchBuffer picks kAsciiFold, or kIdentity when soMatchCase is set, so the compare loops need
// no branch on the option.
constexpr std::array<uint8_t, 256> kAsciiFold = MakeByteTable(true);
constexpr std::array<uint8_t, 256> kIdentity = MakeByteTable(false);

// White space of the default-appearance tokeniser: space, LF and CR (not tab).
bool IsTokenSpace(char c) { return c == ' ' || c == '\n' || c == '\r'; }

}  // namespace

std::string LeftText(std::string_view text, int n) {
    // A negative n becomes 0, and substr clamps a count beyond the end.
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(n, 0))));
}

std::string RightText(std::string_view text, int n) {
    // Clamping count to the size keeps text.size() - count from wrapping below zero.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), text.size());
    return std::string(text.substr(text.size() - count));
}

std::string MidText(std::string_view text, int start, int n) {
    // A start below 1 counts as 1, so MidText("abcdef", 0, 3) and MidText("abcdef", 1, 3) both
    // give "abc"; MidText("abcdef", 2, 3) gives "bcd".
    const std::size_t from = static_cast<std::size_t>(std::max(start, 1) - 1);
    if (from >= text.size() || n <= 0) return {};
    return std::string(text.substr(from, static_cast<std::size_t>(n)));
}

std::u16string ReplaceTextIgnoreCase(std::u16string_view text, std::u16string_view oldText,
                                     std::u16string_view newText) {
    // With an empty pattern every position would match without advancing i, so the loop below
    // would never end.
    if (oldText.empty()) return std::u16string(text);
    std::u16string foldedOld(oldText);
    std::transform(foldedOld.begin(), foldedOld.end(), foldedOld.begin(), FoldCase);
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + foldedOld.size() <= text.size();
        // Only the pattern is folded in advance; each text code unit is folded as it is compared,
        // and a match consumes the whole pattern. For example, "Abab" with "AB" and "x" gives
        // "xx".
        for (std::size_t k = 0; match && k < foldedOld.size(); ++k) match = FoldCase(text[i + k]) == foldedOld[k];
        if (match) {
            out += newText;
            i += foldedOld.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

int64_t SearchBuffer(const char* buffer, int64_t length, int64_t start, std::string_view word,
                     TqxSearchOptions options) {
    const auto n = static_cast<int64_t>(word.size());
    // Besides a null buffer, an empty word or a word longer than the buffer returns -1 before any
    // byte is read.
    if (buffer == nullptr || n == 0 || n > length) return -1;
    const std::array<uint8_t, 256>& fold = (options & soMatchCase) ? kIdentity : kAsciiFold;
    std::string folded(word);
    for (char& c : folded) c = static_cast<char>(fold[static_cast<uint8_t>(c)]);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    const auto first = static_cast<uint8_t>(folded[0]);
    // Only positions whose first byte matches get the full comparison, so the
    // scan of a whole file is one table lookup per byte.
    const auto matchesAt = [&](int64_t p) {
        // Starts at 1 because both loops below test the first byte before calling this.
        for (int64_t k = 1; k < n; ++k)
            if (fold[bytes[p + k]] != static_cast<uint8_t>(folded[k])) return false;
        if (options & soWholeWord) {
            // The p > 0 and p + n < length tests keep the neighbour reads inside the buffer.
            if (p > 0 && IsAsciiAlphaNumeric(bytes[p - 1])) return false;
            if (p + n < length && IsAsciiAlphaNumeric(bytes[p + n])) return false;
        }
        return true;
    };
    if (options & soDown) {
        // Stopping at length - n keeps every compared byte in the buffer. A start at or beyond
        // length - n + 1 finds nothing.
        for (int64_t p = std::max<int64_t>(start, 0); p <= length - n; ++p)
            if (fold[bytes[p]] == first && matchesAt(p)) return p;
    } else {
        // The first candidate ends exactly at min(start, length): with length 10, start 10 and a
        // 3-byte word, p runs 7, 6, and so on down to 0.
        for (int64_t p = std::min(start, length) - n; p >= 0; --p)
            if (fold[bytes[p]] == first && matchesAt(p)) return p;
    }
    return -1;
}

int IndexOfText(std::span<const std::string_view> texts, std::string_view text) {
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

void ReadTokenBackward(std::string_view text, int position, int& newPosition, std::string& token) {
    // i is the 1-based position of the character being looked at.
    int i = std::min(position, static_cast<int>(text.size()) + 1) - 1;
    while (i >= 1 && IsTokenSpace(text[i - 1])) --i;
    // end is one past the token's last character as a 0-based index, which equals the 1-based
    // position of that last character.
    const int end = i;
    while (i >= 1 && !IsTokenSpace(text[i - 1])) --i;
    // For "1 0 0 rg" and position 9, i stops at 6 and end is 8, so the token is "rg". For a
    // position of 0 or less, i starts negative, both lengths clamp to 0, and the token is empty.
    token.assign(text.substr(static_cast<std::size_t>(std::max(i, 0)), static_cast<std::size_t>(std::max(end - i, 0))));
    newPosition = std::max(i, 0);
}

void ReadTokensBackward(std::string_view text, int position, int count, std::string& tokens) {
    tokens.clear();
    // A position past the end is clamped to size + 1, as in ReadTokenBackward.
    int i = std::min(position, static_cast<int>(text.size()) + 1) - 1;
    while (i >= 1 && IsTokenSpace(text[i - 1])) --i;
    for (int read = 0; read < count && i >= 1; ++read) {
        const int end = i;
        while (i >= 1 && !IsTokenSpace(text[i - 1])) --i;
        // Prepending keeps text order while reading backward: position 6 in "1 0 0 rg" with a
        // count of 3 builds " 0", then " 0 0", then " 1 0 0".
        tokens.insert(0, " " + std::string(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i))));
        --i;  // step over the one white-space character that ended the token
    }
}

}  // namespace qx
