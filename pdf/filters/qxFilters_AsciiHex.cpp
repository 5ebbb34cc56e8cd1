/*
 * Encodes bytes as upper-case hex digits closed by ">" and decodes such text back, skipping white
 * space and stopping at the first ">".
 */
#include "qxFilters.h"
#include "qxHexText.h"

namespace qx {

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsHexWhiteSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
}  // namespace

std::string TqxAsciiHexFilter::EncodeString(std::string_view data) { return BytesToHex(data) + ">"; }

std::string TqxAsciiHexFilter::DecodeString(std::string_view data) {
    // Text without a final ">" is rejected, even though decoding stops at the first one.
    if (data.empty() || data.back() != '>') throw Exception("EndOfData marker is wrong");
    std::string out;
    // Two digits make a byte, so 10 characters first reserve 5 bytes.
    ReserveDecodedUpTo(out, data.size() / 2);
    int held = -1;  // the first digit of a pair, when one is waiting
    for (const char c : data) {
        if (IsHexWhiteSpace(c)) continue;
        if (c == '>') break;
        const int v = HexValue(c);
        if (v < 0) throw Exception("Illeagal character within stream");
        if (held < 0) {
            held = v;
        } else {
            ReserveDecoded(out, 1);
            out.push_back(static_cast<char>(held << 4 | v));
            held = -1;
        }
    }
    // An odd last digit is a high nibble with a zero low nibble: "A>" gives 0xA0.
    if (held >= 0) {
        ReserveDecoded(out, 1);
        out.push_back(static_cast<char>(held << 4));
    }
    return out;
}

}  // namespace qx
