/*
 * Converts bytes to base-85 text and back. Encoding turns each four bytes into a big-endian 32-bit
 * value written as five digits from '!' to 'u', uses 'z' for a full zero group and ends with "~>".
 * Decoding needs that ending, skips white space and rebuilds each group, padding a short final
 * one.
 */
#include "qxFilters.h"

namespace qx {

namespace {

void PutLong(uint32_t v, int count, std::string& out) {
    // Writes the top count bytes of v, high byte first: count 2 with v 0x41420000 writes 0x41,
    // then 0x42.
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>(v >> (24 - 8 * i)));
}

// A group of up to five digits; missing digits count as "u" (84).
uint32_t GroupValue(const uint8_t* digits, int count) {
    uint64_t v = 0;
    // Padding with 84, the largest digit, rounds the value up, so the leading bytes match those
    // encoded with zero padding.
    for (int i = 0; i < 5; ++i) v = v * 85 + (i < count ? digits[i] : 84);
    return static_cast<uint32_t>(v);  // only the low 32 bits of an oversized group
}

}  // namespace

std::string TqxAscii85Filter::EncodeString(std::string_view data) {
    std::string out;
    out.reserve(data.size() / 4 * 5 + 7);
    for (size_t i = 0; i < data.size(); i += 4) {
        const size_t k = std::min<size_t>(4, data.size() - i);
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) v = v << 8 | (j < k ? static_cast<uint8_t>(data[i + j]) : 0);
        // Only a full group becomes 'z'; a short zero group keeps its digits so its length can be
        // recovered.
        if (v == 0 && k == 4) {
            out.push_back('z');
            continue;
        }
        char digits[5];
        for (int j = 4; j >= 0; --j, v /= 85) digits[j] = static_cast<char>(v % 85 + 33);
        // k bytes keep k+1 digits: 3 bytes give 4.
        out.append(digits, k + 1);
    }
    out += "~>";
    return out;
}

std::string TqxAscii85Filter::DecodeString(std::string_view data) {
    if (data.size() < 2 || data.substr(data.size() - 2) != "~>") throw Exception("EndOfData marker is wrong");
    data.remove_suffix(2);
    std::string out;
    ReserveDecodedUpTo(out, data.size() / 5 * 4 + 4);
    auto put = [&](uint32_t v, int count) {
        ReserveDecoded(out, static_cast<size_t>(count));
        PutLong(v, count, out);
    };
    uint8_t digits[5];
    int count = 0;
    for (const char c : data) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
        if (c == 'z') {
            if (count != 0) throw Exception("\"z\" found at inappropriate position");
            put(0, 4);
            continue;
        }
        if (c < '!' || c > 'u') throw Exception("Illeagal character within stream");
        digits[count++] = static_cast<uint8_t>(c - '!');
        if (count == 5) {
            put(GroupValue(digits, 5), 4);
            count = 0;
        }
    }
    // One leftover digit cannot hold a byte; n digits give n-1 bytes.
    if (count == 1) throw Exception("Single Final Character");
    if (count > 1) put(GroupValue(digits, count), count - 1);
    return out;
}

}  // namespace qx
