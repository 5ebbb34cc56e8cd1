// The byte classes of PDF syntax as the reader sees them. Bytes are 8-bit;
// no code page is involved. Form feed is white space, as in every other
// reader; "%", "{" and "}" are ordinary token and name bytes.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::parserbytes {

enum : uint8_t {
    kWhiteSpace = 1,       // NUL HT LF FF CR SP: skipped between tokens
    kTokenDelimiter = 2,   // white space and ( ) / < > [ ]: end a token
    kNameTerminator = 4,   // as token delimiters but without NUL: end a name or a peeked token
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    classes[0] = kWhiteSpace | kTokenDelimiter;
    for (uint8_t b : {9, 10, 12, 13, 32}) classes[b] = kWhiteSpace | kTokenDelimiter | kNameTerminator;
    for (char b : {'(', ')', '/', '<', '>', '[', ']'}) classes[static_cast<uint8_t>(b)] = kTokenDelimiter | kNameTerminator;
    return classes;
}

inline constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool IsWhiteSpace(uint8_t b) { return kClasses[b] & kWhiteSpace; }
inline bool IsTokenDelimiter(uint8_t b) { return kClasses[b] & kTokenDelimiter; }
inline bool IsNameTerminator(uint8_t b) { return kClasses[b] & kNameTerminator; }
inline bool IsEndOfLineByte(uint8_t b) { return b == '\r' || b == '\n'; }

// The first byte in [from, to) equal to a, b or c, or to. Strings run to
// megabytes (images written as hex strings), so sixteen bytes are compared
// at a time where the processor allows it.
inline const uint8_t* FindFirstOf(const uint8_t* from, const uint8_t* to, uint8_t a, uint8_t b, uint8_t c) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    for (; to - from >= 16; from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)),
                                          _mm_cmpeq_epi8(chunk, vc));
        if (const int mask = _mm_movemask_epi8(hits)) return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (from < to && *from != a && *from != b && *from != c) ++from;
    return from;
}

}  // namespace qx::parserbytes
