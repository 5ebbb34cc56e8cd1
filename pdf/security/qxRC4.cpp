#include "qxRC4.h"

#include <nettle/arcfour.h>

#include <utility>

#include "Exception.h"

namespace qx {

namespace {

// The RC4 key schedule into nettle's context. nettle's own set-up divides once
// per step to repeat the key; the writer sets up one key per string and per
// stream, so the schedule is done here with a running index instead.
void SetKey(arcfour_ctx& ctx, const uint8_t* key, std::size_t keyLength) {
    for (int i = 0; i < 256; ++i) ctx.S[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    std::size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + ctx.S[i] + key[k]);
        std::swap(ctx.S[i], ctx.S[j]);
        if (++k == keyLength) k = 0;
    }
    ctx.i = ctx.j = 0;
}

}  // namespace

void RC4Crypt(const uint8_t* key, std::size_t keyLength, void* data, std::size_t length) {
    RC4Crypt(key, keyLength, data, data, length);  // nettle allows source and destination to be the same
}

void RC4Crypt(const uint8_t* key, std::size_t keyLength, const void* source, void* destination, std::size_t length) {
    // nettle asserts on a bad length; the engine reports it as an ordinary failure.
    if (keyLength < ARCFOUR_MIN_KEY_SIZE || keyLength > ARCFOUR_MAX_KEY_SIZE)
        throw Exception("RC4: Invalid key length");
    arcfour_ctx ctx;
    SetKey(ctx, key, keyLength);
    arcfour_crypt(&ctx, length, static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source));
}

}  // namespace qx
