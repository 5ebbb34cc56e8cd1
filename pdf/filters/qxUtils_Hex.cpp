// Hexadecimal text and bytes.
#include "qxUtils.h"

namespace qx {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hex digit, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

template <class Container>
Container DecodeHex(std::string_view hexText) {
    Container out;
    out.reserve(hexText.size() / 2 + 1);
    int high = -1;
    for (char c : hexText) {
        const int nibble = HexValue(c);
        if (nibble < 0) continue;
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<typename Container::value_type>((high << 4) | nibble));
            high = -1;
        }
    }
    if (high >= 0) out.push_back(static_cast<typename Container::value_type>(high << 4));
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
