/*
 * Converts text between the selected single-byte code page, UTF-16 and UTF-8. Bytes below 0x80
 * pass through unchanged, and the upper half comes from one of two 128-entry tables. An atomic
 * pointer holds the current table, and SetAnsiCodePage swaps it. Each converter loads the pointer
 * once at its start. WideToUtf8 alone needs no table; Utf8ToWide uses it only for bytes that do
 * not form valid UTF-8.
 */
#include "CodePage.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qx {

namespace {

// The upper halves of the code pages; bytes below 0x80 are ASCII in both.
using UpperHalf = std::array<char16_t, 128>;

// Pairs a code page number with its upper half; SetAnsiCodePage finds a table by this number.
struct CodePageTable {
    unsigned number;
    UpperHalf upper;
};

constexpr CodePageTable kWindows1251 = {kCodePageCyrillic, {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F}};

constexpr CodePageTable kWindows1252 = {kCodePageWestern, {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF}};

// Converters read the pointer once per call, so a switch never mixes two tables.
std::atomic<const CodePageTable*> g_current{&kWindows1251};

// Indexes the table by the byte minus 0x80, so byte 0xC0 reads upper[0x40] and byte 0x80 reads
// upper[0].
char16_t ByteToWide(const CodePageTable& table, uint8_t byte) {
    return byte < 0x80 ? static_cast<char16_t>(byte) : table.upper[byte - 0x80];
}

// Linear search over 128 entries: the converted texts (titles, form values)
// are short, and this keeps the tables the single source of truth.
bool WideToByte(const CodePageTable& table, char32_t ch, char& out) {
    // Reverses ByteToWide. Below 0x80 the byte is the character itself; otherwise table index i
    // gives byte 0x80 + i, so a match at i = 5 yields 0x85. False tells the caller to write '?'.
    if (ch < 0x80) {
        out = static_cast<char>(ch);
        return true;
    }
    for (std::size_t i = 0; i < table.upper.size(); ++i) {
        if (table.upper[i] == ch) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The UTF-16 surrogate ranges: 0xD800..0xDBFF leads a pair and 0xDC00..0xDFFF ends it.
bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects cp to be at most 0x10FFFF, which DecodeUtf8 ensures. Example: U+1F600 less 0x10000 is
// 0xF600; 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one well-formed UTF-8 sequence at bytes[pos]; returns its length,
// or 0 when the bytes there are not one (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view bytes, std::size_t pos, char32_t& cp) {
    const auto at = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = at(pos);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is rejected rather than read past the end.
    if (pos + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t next = at(pos + i);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. Example: D0 96 starts with 0xD0 & 0x1F = 0x10,
        // then (0x10 << 6) | 0x16 = 0x416.
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above 0x10FFFF and
    // encoded surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

unsigned AnsiCodePage() { return g_current.load()->number; }

bool SetAnsiCodePage(unsigned codePage) {
    for (const CodePageTable* table : {&kWindows1251, &kWindows1252}) {
        if (table->number == codePage) {
            // Only the two known tables can be stored, so converters always dereference a valid,
            // static table.
            g_current.store(table);
            return true;
        }
    }
    return false;
}

std::u16string AnsiToWide(std::string_view bytes) {
    const CodePageTable& table = *g_current.load();
    // Each byte becomes exactly one UTF-16 unit, so the output has the input's length.
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = ByteToWide(table, static_cast<uint8_t>(bytes[i]));
    return out;
}

std::string WideToAnsi(std::u16string_view text) {
    const CodePageTable& table = *g_current.load();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        char byte;
        // An unpaired surrogate takes the else branch. No table entry lies in the surrogate range,
        // so it also becomes '?'.
        if (IsHighSurrogate(ch) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;  // a pair is one character, and no single-byte code page holds it
            out.push_back('?');
        } else {
            out.push_back(WideToByte(table, ch, byte) ? byte : '?');
        }
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view bytes) {
    const CodePageTable& table = *g_current.load();
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp;
        const std::size_t length = DecodeUtf8(bytes, pos, cp);
        if (length == 0) {
            // A byte that starts no valid sequence is decoded through the code page. A lone 0xC0,
            // for example, becomes upper[0x40].
            out.push_back(ByteToWide(table, static_cast<uint8_t>(bytes[pos])));
            ++pos;
        } else {
            AppendUtf16(out, cp);
            pos += length;
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    // Reserves only a lower bound: every unit yields at least one byte, and non-ASCII units yield
    // more.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Joins a pair. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
            // pre-increment consumes the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            cp = 0xFFFD;
        }
        // Chooses 1 to 4 bytes by range, so 0x416 (below 0x800) becomes the two bytes D0 96.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace qx
