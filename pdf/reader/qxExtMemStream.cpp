/*
 * Extends the memory stream with bounded reads and skips, big-endian integers and zero padding,
 * all acting at the inherited position through Read, Seek and WriteBuffer.
 */
#include "qxExtMemStream.h"

#include <algorithm>

namespace qx {

int64_t TqxExtMemStream::ReadBytes(std::string& bytes, int64_t count) {
    const int64_t left = std::max<int64_t>(Size() - Position(), 0);
    // A negative count reads nothing, and a position past the end leaves nothing to read.
    bytes.assign(static_cast<size_t>(std::clamp<int64_t>(count, 0, left)), '\0');
    const int64_t got = Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(got));
    return got;
}

uint16_t TqxExtMemStream::ReadWordBE() {
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    // Bytes 12 34 give 0x1234; with only 12 left, the missing byte stays 0, giving 0x1200.
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t TqxExtMemStream::ReadLongBE() {
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

void TqxExtMemStream::SkipBytes(int64_t n) {
    const int64_t size = Size();
    int64_t target = 0;
    // When position plus n overflows, the target becomes the start or the end.
    if (__builtin_add_overflow(Position(), n, &target)) target = n < 0 ? 0 : size;
    Seek(std::clamp<int64_t>(target, 0, size), TSeekOrigin::soBeginning);
}

void TqxExtMemStream::WriteWordBE(uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBuffer(b, 2);
}

void TqxExtMemStream::WriteLongBE(uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBuffer(b, 4);
}

void TqxExtMemStream::PadToLong() {
    Seek(0, TSeekOrigin::soEnd);
    // Size 10 pads 2 bytes; size 12 gives 4, taken as 0.
    const int64_t pad = 4 - Size() % 4;
    padCount_ = pad == 4 ? 0 : pad;
    const uint8_t zeros[4] = {0, 0, 0, 0};
    WriteBuffer(zeros, padCount_);
}

}  // namespace qx
