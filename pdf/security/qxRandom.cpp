/*
 * Fills buffers from getrandom and makes per-file IVs by AES-256 encrypting a random nonce joined
 * to a counter, under a key seeded once from the same source.
 */
#include "qxRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "Exception.h"

namespace qx {

void SystemRandomBytes(void* buffer, std::size_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    // getrandom may return fewer bytes than asked, so the loop advances until length is zero.
    while (length > 0) {
        const ssize_t got = ::getrandom(out, length, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Exception(std::string("The system's random source failed: ") + std::strerror(errno));
        }
        out += got;
        length -= static_cast<std::size_t>(got);
    }
}

TqxIVSource::TqxIVSource() {
    uint8_t seed[32 + sizeof nonce_];
    SystemRandomBytes(seed, sizeof seed);
    aes256_set_encrypt_key(&key_, seed);
    std::memcpy(&nonce_, seed + 32, sizeof nonce_);
}

void TqxIVSource::Next(uint8_t iv[16]) const {
    // Distinct counts give distinct blocks, hence distinct IVs; relaxed order suffices.
    const uint64_t count = counter_.fetch_add(1, std::memory_order_relaxed);
    uint8_t block[16];
    std::memcpy(block, &nonce_, 8);
    std::memcpy(block + 8, &count, 8);
    aes256_encrypt(&key_, 16, iv, block);
}

}  // namespace qx
