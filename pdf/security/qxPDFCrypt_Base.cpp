/*
 * Holds the steps the RC4 and AES-128 levels share on both sides: passwords padded to 32 bytes,
 * the file key's length by level, /O and /U as strings, and per-object keys. An object key is the
 * MD5 of the file key, object number and generation, so each object is encrypted with RC4 under
 * its own key.
 */
#include <algorithm>

#include "qxMD5.h"
#include "qxPDFCrypt.h"
#include "qxPDFCrypt_Steps.h"
#include "qxRC4.h"

namespace qx {

using qxPDFCrypt_Steps::kPasswordPadding;

TqxBytes32 TqxBasePDFCrypt::PadPassword(std::string_view password) {
    TqxBytes32 padded;
    // Example: "abc" keeps its 3 bytes and takes the first 29 bytes of the padding. An empty
    // password becomes the padding itself, and bytes past 32 are dropped.
    const std::size_t used = std::min<std::size_t>(password.size(), padded.size());
    std::copy_n(password.begin(), used, padded.begin());
    std::copy_n(kPasswordPadding.begin(), padded.size() - used, padded.begin() + used);
    return padded;
}

std::size_t TqxBasePDFCrypt::KeyLength() const {
    static constexpr std::size_t kKeyLengthByLevel[] = {5, 16, 32};
    // The level's underlying value indexes the table: 0 gives 5 bytes, 1 gives 16 and 2 gives 32.
    return kKeyLengthByLevel[static_cast<std::size_t>(level_)];
}

std::string TqxBasePDFCrypt::GetOwnerKey() const {
    if (level_ == TqxPDFEncryptionLevel::elAES256) return aes256_.O;
    return std::string(ownerKey_.begin(), ownerKey_.end());
}

std::string TqxBasePDFCrypt::GetUserKey() const {
    if (level_ == TqxPDFEncryptionLevel::elAES256) return aes256_.U;
    return std::string(userKey_.begin(), userKey_.end());
}

TqxMD5Digest TqxBasePDFCrypt::ObjectKey(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                                        bool forAES) const {
    // Uses the low three bytes of the object number, then the low two of the generation,
    // little-endian: object 0x012345 with generation 0 gives 45 23 01 00 00.
    const uint8_t objectBytes[5] = {
        static_cast<uint8_t>(objectNumber), static_cast<uint8_t>(objectNumber >> 8),
        static_cast<uint8_t>(objectNumber >> 16), static_cast<uint8_t>(generation),
        static_cast<uint8_t>(generation >> 8)};
    TqxMD5 md5;
    md5.Update(fileKey.data(), std::min(KeyLength(), fileKey.size())).Update(objectBytes, 5);
    // AES-128 keys of objects are salted.
    if (forAES) md5.Update("sAlT");
    return md5.Final();
}

void TqxBasePDFCrypt::CryptObjectData(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                                      void* data, std::size_t length) const {
    CryptObjectData(fileKey, objectNumber, generation, data, data, length);
}

void TqxBasePDFCrypt::CryptObjectData(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                                      const void* source, void* destination, std::size_t length) const {
    const TqxMD5Digest digest = ObjectKey(fileKey, objectNumber, generation, false);
    // The RC4 key is n + 5 bytes, at most 16: a 5-byte file key gives 10 bytes, and a 16-byte one
    // stays at 16.
    RC4Crypt(digest.data(), std::min<std::size_t>(KeyLength() + 5, digest.size()), source, destination, length);
}

}  // namespace qx
