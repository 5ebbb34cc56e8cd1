/*
 * Defines the invalid-ID error text, a write-only filter that refuses a null target stream and
 * every read, and a single-byte read helper.
 */
#include "qxClasses.h"

namespace qx {

namespace qxClasses {
EInvalidID::EInvalidID(int32_t key) : TqxException(FormatMessage("Invalid unique ID (%d)", key)) {}
}  // namespace qxClasses

TqxWriteOnlyFilter::TqxWriteOnlyFilter(TStream* stream) : stream_(stream) {
    if (!stream) throw qxClasses::EInvalidStream("Invalid Stream! Cannot create with null stream");
}

int64_t TqxWriteOnlyFilter::Read(void*, int64_t) {
    throw qxClasses::EReadError("A write-only filter cannot read");
}

// Returns 0 when no byte is left, so a stored zero byte and the end of data look the same.
uint8_t ReadByte(TStream& stream) {
    uint8_t b = 0;
    return stream.Read(&b, 1) == 1 ? b : 0;
}

}  // namespace qx
