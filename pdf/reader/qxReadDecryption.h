// The decryption the reader applies to the strings and stream data it reads.
// The security handler that does it sits beside the reader, not below it: the
// document attaches its decryptor, and the reader reaches it only through the
// two calls below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Stream.h"

namespace qx {

class TqxReadDecryption {
public:
    TqxReadDecryption() = default;
    // Any decryptor with DecryptInPlace(data, length, object, generation) and
    // DecryptStream(stream, object, generation); not owned.
    template <class TDecryptor>
    explicit TqxReadDecryption(const TDecryptor* decryptor)
        : target_(decryptor),
          inPlace_([](const void* target, void* data, std::size_t length, int32_t object, int32_t generation) {
              return static_cast<const TDecryptor*>(target)->DecryptInPlace(data, length, object, generation);
          }),
          stream_([](const void* target, TMemoryStream& stream, int32_t object, int32_t generation) {
              static_cast<const TDecryptor*>(target)->DecryptStream(stream, object, generation);
          }) {}

    explicit operator bool() const { return target_ != nullptr; }

    // The decrypted bytes replace the encrypted ones from data on; returns their count.
    std::size_t DecryptInPlace(void* data, std::size_t length, int32_t object, int32_t generation) const {
        return inPlace_(target_, data, length, object, generation);
    }
    void DecryptStream(TMemoryStream& stream, int32_t object, int32_t generation) const {
        stream_(target_, stream, object, generation);
    }

private:
    const void* target_ = nullptr;
    std::size_t (*inPlace_)(const void*, void*, std::size_t, int32_t, int32_t) = nullptr;
    void (*stream_)(const void*, TMemoryStream&, int32_t, int32_t) = nullptr;
};

}  // namespace qx
