// Hexadecimal text and bytes.
#include "qxUtils.h"

#include <array>
#include <cstring>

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
        // Most of the text is unbroken pairs of digits: taken two at a time.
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
    for (const char c : bytes) {
        std::memcpy(next, kHexPairs[static_cast<uint8_t>(c)].data(), 2);
        next += 2;
    }
}

void BytesToHexInPlace(std::string& text, size_t from) {
    const size_t count = text.size() - from;
    text.resize(from + 2 * count);
    char* bytes = text.data() + from;
    // From the back, so that no digit overwrites a byte not yet read.
    for (size_t i = count; i-- > 0;) std::memcpy(bytes + 2 * i, kHexPairs[static_cast<uint8_t>(bytes[i])].data(), 2);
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

}  // namespace qx
