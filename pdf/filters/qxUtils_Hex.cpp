// Hexadecimal text and bytes.
#include "qxUtils.h"

#include <array>

namespace qx {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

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
// followed by 0. Written into a block sized for the most it can give.
template <class Container>
Container DecodeHex(std::string_view hexText) {
    Container out(hexText.size() / 2 + 1, 0);
    auto* next = out.data();
    int high = -1;
    for (char c : hexText) {
        const int nibble = HexValue(c);
        if (nibble < 0) continue;
        if (high < 0) {
            high = nibble;
        } else {
            *next++ = static_cast<typename Container::value_type>((high << 4) | nibble);
            high = -1;
        }
    }
    if (high >= 0) *next++ = static_cast<typename Container::value_type>(high << 4);
    out.resize(static_cast<size_t>(next - out.data()));
    return out;
}
}  // namespace

std::string BytesToHex(std::string_view bytes) {
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        out[2 * i] = kHexDigits[b >> 4];
        out[2 * i + 1] = kHexDigits[b & 0x0F];
    }
    return out;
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

TqxByteArray HexToByteArray(std::string_view hexText) { return DecodeHex<TqxByteArray>(hexText); }

}  // namespace qx
