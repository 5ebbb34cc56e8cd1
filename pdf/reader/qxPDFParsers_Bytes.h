// The byte classes of PDF syntax as the reader sees them. Bytes are 8-bit;
// no code page is involved. Form feed is not white space anywhere, and "%",
// "{" and "}" are ordinary token and name bytes.
#pragma once

#include <array>
#include <cstdint>

namespace qx::parserbytes {

enum : uint8_t {
    kWhiteSpace = 1,       // NUL HT LF CR SP: skipped between tokens
    kTokenDelimiter = 2,   // white space and ( ) / < > [ ]: end a token
    kNameTerminator = 4,   // as token delimiters but without NUL: end a name or a peeked token
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    classes[0] = kWhiteSpace | kTokenDelimiter;
    for (uint8_t b : {9, 10, 13, 32}) classes[b] = kWhiteSpace | kTokenDelimiter | kNameTerminator;
    for (char b : {'(', ')', '/', '<', '>', '[', ']'}) classes[static_cast<uint8_t>(b)] = kTokenDelimiter | kNameTerminator;
    return classes;
}

inline constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool IsWhiteSpace(uint8_t b) { return kClasses[b] & kWhiteSpace; }
inline bool IsTokenDelimiter(uint8_t b) { return kClasses[b] & kTokenDelimiter; }
inline bool IsNameTerminator(uint8_t b) { return kClasses[b] & kNameTerminator; }
inline bool IsEndOfLineByte(uint8_t b) { return b == '\r' || b == '\n'; }

}  // namespace qx::parserbytes
