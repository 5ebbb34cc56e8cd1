#include <algorithm>

#include "qxPDFCrypt.h"
#include "qxPDFCrypt_Steps.h"
#include "qxRC4.h"

namespace qx {

using qxPDFCrypt_Steps::kPasswordPadding;

TqxBytes32 TqxBasePDFCrypt::PadPassword(std::string_view password) {
    TqxBytes32 padded;
    const std::size_t used = std::min<std::size_t>(password.size(), padded.size());
    std::copy_n(password.begin(), used, padded.begin());
    std::copy_n(kPasswordPadding.begin(), padded.size() - used, padded.begin() + used);
    return padded;
}

std::size_t TqxBasePDFCrypt::KeyLength() const {
    static constexpr std::size_t kKeyLengthByLevel[] = {5, 16};
    return kKeyLengthByLevel[static_cast<std::size_t>(level_)];
}

void TqxBasePDFCrypt::CryptObjectData(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                                      void* data, std::size_t length) const {
    CryptObjectData(fileKey, objectNumber, generation, data, data, length);
}

void TqxBasePDFCrypt::CryptObjectData(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                                      const void* source, void* destination, std::size_t length) const {
    const std::size_t keyLength = KeyLength();
    const uint8_t objectBytes[5] = {
        static_cast<uint8_t>(objectNumber), static_cast<uint8_t>(objectNumber >> 8),
        static_cast<uint8_t>(objectNumber >> 16), static_cast<uint8_t>(generation),
        static_cast<uint8_t>(generation >> 8)};
    const TqxMD5Digest digest = TqxMD5().Update(fileKey.data(), keyLength).Update(objectBytes, 5).Final();
    RC4Crypt(digest.data(), std::min<std::size_t>(keyLength + 5, digest.size()), source, destination, length);
}

}  // namespace qx
