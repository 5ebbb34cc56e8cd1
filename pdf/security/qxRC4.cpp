#include "qxRC4.h"

#include <array>

#include "Exception.h"

namespace qx {

namespace {

// RC4 of our own rather than nettle's: the writer runs one key per string and
// per stream over tens of megabytes, and holding the state in 32-bit words
// (no partial-register updates, no division to repeat the key) makes both
// the key schedule and the key stream clearly faster than nettle's byte state.
class TRC4 {
public:
    TRC4(const uint8_t* key, std::size_t keyLength) {
        for (uint32_t i = 0; i < 256; ++i) s_[i] = i;
        uint32_t j = 0;
        std::size_t k = 0;
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t si = s_[i];
            j = (j + si + key[k]) & 0xFF;
            s_[i] = s_[j];
            s_[j] = si;
            if (++k == keyLength) k = 0;
        }
    }

    void Crypt(const uint8_t* source, uint8_t* destination, std::size_t length) {
        uint32_t i = 0;
        uint32_t j = 0;
        for (std::size_t n = 0; n < length; ++n) {
            i = (i + 1) & 0xFF;
            const uint32_t si = s_[i];
            j = (j + si) & 0xFF;
            const uint32_t sj = s_[j];
            s_[i] = sj;
            s_[j] = si;
            destination[n] = static_cast<uint8_t>(source[n] ^ s_[(si + sj) & 0xFF]);
        }
    }

private:
    std::array<uint32_t, 256> s_;
};

}  // namespace

void RC4Crypt(const uint8_t* key, std::size_t keyLength, void* data, std::size_t length) {
    RC4Crypt(key, keyLength, data, data, length);
}

void RC4Crypt(const uint8_t* key, std::size_t keyLength, const void* source, void* destination, std::size_t length) {
    if (keyLength < 1 || keyLength > 256) throw Exception("RC4: Invalid key length");
    TRC4(key, keyLength).Crypt(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), length);
}

}  // namespace qx
