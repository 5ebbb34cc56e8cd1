// Random bytes for the AES-256 handler: keys and salts straight from the
// system's random source, and the many initialization vectors of one file
// from a generator keyed once from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <nettle/aes.h>

namespace qx {

// Fills buffer with length bytes of the system's random source (getrandom);
// raises Exception when the system gives none.
void SystemRandomBytes(void* buffer, std::size_t length);

// Initialization vectors for the strings and streams of one file: AES-256
// over a counter, with a key and a starting value drawn from the system's
// random source when the source is made. Unpredictable without the key and
// never repeated within the file, as CBC needs, while one system call serves
// a whole file instead of one per string. Several threads may draw at once.
class TqxIVSource {
public:
    TqxIVSource();
    void Next(uint8_t iv[16]) const;

private:
    aes256_ctx key_;
    uint64_t nonce_;
    mutable std::atomic<uint64_t> counter_{0};
};

}  // namespace qx
