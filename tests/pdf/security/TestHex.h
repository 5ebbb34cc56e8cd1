// Hexadecimal text for comparing bytes in the security tests.
#pragma once

#include <cstdint>
#include <string>

namespace qx::test {

// Each byte becomes two lowercase digits, high nibble first, so 0xAB gives "ab".
inline std::string ToHex(const void* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

// Any container with data() and size(), such as std::string or std::vector<uint8_t>.
template <typename Bytes>
std::string ToHex(const Bytes& bytes) {
    return ToHex(bytes.data(), bytes.size());
}

inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Digits are read in pairs; a trailing odd digit is dropped, so "abc" gives one byte.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace qx::test
