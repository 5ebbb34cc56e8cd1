// Hexadecimal text and bytes.
#include "qxHexText.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CodePage.h"

namespace qx {

namespace {
// The two upper-case hex digits of every byte value.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (size_t b = 0; b < 256; ++b) pairs[b] = {digits[b >> 4], digits[b & 0x0F]};
    return pairs;
}();

constexpr std::array<int8_t, 256> kHexValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<int8_t>(10 + i);
    return values;
}();

// The value of a hex digit, or -1.
int HexValue(char c) { return kHexValues[static_cast<uint8_t>(c)]; }

// Hex strings run to megabytes (images), so sixteen digits or bytes are
// handled at a time where the processor allows it.
#if defined(__SSE2__)
// Eight bytes from sixteen hex digits; false (nothing written) when any of
// them is not a digit.
bool DecodeSixteenDigits(const char* digits, void* out) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits));
    const __m128i decimal = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)) != 0xFFFF) return false;
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                         _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a pair: the high digit in its low byte.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                                       _mm_srli_epi16(nibbles, 8));
    _mm_storel_epi64(static_cast<__m128i*>(out), _mm_packus_epi16(pairs, pairs));
    return true;
}

// The thirty-two upper-case digits of sixteen bytes.
void EncodeSixteenBytes(const char* bytes, char* out) {
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), low4);
    const __m128i low = _mm_and_si128(value, low4);
    auto digits = [](__m128i nibble) {
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibble, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
        return _mm_add_epi8(_mm_add_epi8(nibble, _mm_set1_epi8('0')), letters);
    };
    const __m128i h = digits(high), l = digits(low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(h, l));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(h, l));
}
#endif

// Bytes that are not hex digits are skipped; a last lone digit counts as
// followed by 0. Returns the number of bytes written to out, at most
// hexText.size() / 2 + 1. out may be the start of hexText itself: no byte is
// written before the digits it replaces have been read.
template <class Byte>
size_t DecodeHexInto(std::string_view hexText, Byte* out) {
    Byte* next = out;
    int high = -1;
    const size_t size = hexText.size();
    for (size_t at = 0; at < size; ++at) {
        // Most of the text is unbroken pairs of digits: taken sixteen or two
        // at a time. Sixteen digits are read before their eight bytes are
        // written, so decoding in place stays behind the reading.
#if defined(__SSE2__)
        if (high < 0 && at + 16 <= size && DecodeSixteenDigits(hexText.data() + at, next)) {
            next += 8;
            at += 15;
            continue;
        }
#endif
        if (high < 0 && at + 1 < size) {
            const int first = HexValue(hexText[at]), second = HexValue(hexText[at + 1]);
            if ((first | second) >= 0) {
                *next++ = static_cast<Byte>((first << 4) | second);
                ++at;
                continue;
            }
        }
        const int nibble = HexValue(hexText[at]);
        if (nibble < 0) continue;
        if (high < 0) {
            high = nibble;
        } else {
            *next++ = static_cast<Byte>((high << 4) | nibble);
            high = -1;
        }
    }
    if (high >= 0) *next++ = static_cast<Byte>(high << 4);
    return static_cast<size_t>(next - out);
}

template <class Container>
Container DecodeHex(std::string_view hexText) {
    Container out(hexText.size() / 2 + 1, 0);
    out.resize(DecodeHexInto(hexText, out.data()));
    return out;
}
}  // namespace

std::string BytesToHex(std::string_view bytes) {
    std::string out;
    AppendHex(out, bytes);
    return out;
}

void AppendHex(std::string& out, std::string_view bytes) {
    const size_t at = out.size();
    out.resize(at + bytes.size() * 2);
    char* next = out.data() + at;
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= bytes.size(); i += 16, next += 32) EncodeSixteenBytes(bytes.data() + i, next);
#endif
    for (; i < bytes.size(); ++i, next += 2) std::memcpy(next, kHexPairs[static_cast<uint8_t>(bytes[i])].data(), 2);
}

void BytesToHexInPlace(std::string& text, size_t from) {
    const size_t count = text.size() - from;
    text.resize(from + 2 * count);
    char* bytes = text.data() + from;
    // From the back, so that no digit overwrites a byte not yet read.
    size_t i = count;
#if defined(__SSE2__)
    for (; i >= 16; i -= 16) EncodeSixteenBytes(bytes + i - 16, bytes + 2 * (i - 16));
#endif
    while (i-- > 0) std::memcpy(bytes + 2 * i, kHexPairs[static_cast<uint8_t>(bytes[i])].data(), 2);
}

bool IsHexDigits(std::string_view text) {
    for (char c : text)
        if (HexValue(c) < 0) return false;
    return true;
}

bool HexToByte(std::string_view text, uint8_t& value) {
    value = 0;
    if (!IsHexDigits(text)) return false;
    for (char c : text) value = static_cast<uint8_t>(value * 16 + HexValue(c));
    return true;
}

std::string HexToBytes(std::string_view hexText) { return DecodeHex<std::string>(hexText); }

void HexToBytesInPlace(std::string& text, size_t from) {
    char* start = text.data() + from;
    text.resize(from + DecodeHexInto(std::string_view(start, text.size() - from), start));
}

TqxByteArray HexToByteArray(std::string_view hexText) { return DecodeHex<TqxByteArray>(hexText); }

namespace {
bool StartsWithByteOrderMark(std::string_view hex, std::size_t at) {
    if (hex.size() < at + 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = static_cast<char>(hex[at + i] | 0x20);  // ASCII lower case
        if (c != "feff"[i]) return false;
    }
    return true;
}
}  // namespace

std::u16string HexToWideText(std::string_view hexText) {
    if (!StartsWithByteOrderMark(hexText, 0)) return AnsiToWide(HexToBytes(hexText));
    // The whole text is decoded: cutting it after a fixed number of characters
    // would lose the end of long titles and form values.
    std::u16string out;
    std::size_t i = 4;
    while (i < hexText.size()) {
        if (hexText[i] == '.') {
            out.push_back(u'.');
            ++i;
        }
        if (StartsWithByteOrderMark(hexText, i)) i += 4;
        if (i >= hexText.size()) break;
        uint8_t high, low;
        HexToByte(hexText.substr(i, 2), high);
        HexToByte(hexText.substr(std::min(i + 2, hexText.size()), 2), low);
        out.push_back(static_cast<char16_t>((high << 8) | low));
        i += 4;
    }
    return out;
}

}  // namespace qx
