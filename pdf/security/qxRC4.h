// RC4: one key set-up followed by one run over one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Exception.h"

namespace qx {

// Encrypts (or, the same thing, decrypts) length bytes of data in place with the
// key stream of key, from the start of the stream. Keys must be 1 to 256 bytes
// long; any other length raises Exception "RC4: Invalid key length".
void RC4Crypt(const uint8_t* key, std::size_t keyLength, void* data, std::size_t length);
// The same out of place: length bytes of source encrypted into destination,
// which must not overlap source unless it is source itself. Saves the copy
// that an in-place run over a copy of the data would need.
void RC4Crypt(const uint8_t* key, std::size_t keyLength, const void* source, void* destination, std::size_t length);

inline void RC4Crypt(const uint8_t* key, std::size_t keyLength, std::string& data) {
    RC4Crypt(key, keyLength, data.data(), data.size());
}

}  // namespace qx
