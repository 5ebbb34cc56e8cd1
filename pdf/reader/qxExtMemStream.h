// An in-memory scratch stream with big-endian readers and writers.
#pragma once

#include <cstdint>
#include <string>

#include "Stream.h"
#include "qxHexText.h"

namespace qx {

// An in-memory scratch stream with big-endian readers and writers.
class TqxExtMemStream : public TMemoryStream {
public:
    TqxExtMemStream() = default;

    // Reads up to count bytes into bytes; returns how many were read.
    int64_t ReadBytes(std::string& bytes, int64_t count);
    // Missing bytes at the end of data count as 0.
    uint16_t ReadWordBE();
    uint32_t ReadLongBE();
    // Moves by n, clamped to 0..Size().
    void SkipBytes(int64_t n);

    void WriteByte(uint8_t b) { WriteBuffer(&b, 1); }
    void WriteBytes(const TqxByteArray& bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
    void WriteWordBE(uint16_t value);
    void WriteLongBE(uint32_t value);

    // Pads the data with zero bytes to a multiple of four, at the end; PadCount
    // tells how many were added.
    void PadToLong();
    int64_t PadCount() const { return padCount_; }

private:
    int64_t padCount_ = 0;
};

}  // namespace qx
