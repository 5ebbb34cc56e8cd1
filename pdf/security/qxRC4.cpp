#include "qxRC4.h"

#include <nettle/arcfour.h>

#include "Exception.h"

namespace qx {

void RC4Crypt(const uint8_t* key, std::size_t keyLength, void* data, std::size_t length) {
    // nettle asserts on a bad length; the engine reports it as an ordinary failure.
    if (keyLength < ARCFOUR_MIN_KEY_SIZE || keyLength > ARCFOUR_MAX_KEY_SIZE)
        throw Exception("RC4: Invalid key length");
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, keyLength, key);
    auto* bytes = static_cast<uint8_t*>(data);
    arcfour_crypt(&ctx, length, bytes, bytes);  // nettle allows source and destination to be the same
}

}  // namespace qx
