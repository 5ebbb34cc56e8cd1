// AES in cipher-block chaining mode, the way PDF stores encrypted strings and
// streams: a 16-byte initialization vector in front of the cipher text, and
// the plain text padded to whole blocks as PKCS#5 says (n bytes of value n,
// 1 to 16 of them). Over nettle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Exception.h"

namespace qx {

inline constexpr std::size_t kAESBlockSize = 16;

// Encrypted data that cannot be decrypted: a length that is no whole number
// of blocks behind the initialization vector, or a padding that is not one.
class EAESDecryptError : public Exception {
public:
    using Exception::Exception;
};

// The bytes that plainLength bytes take once encrypted: the initialization
// vector and the padded plain text.
constexpr std::size_t AESEncryptedSize(std::size_t plainLength) {
    return kAESBlockSize + (plainLength / kAESBlockSize + 1) * kAESBlockSize;
}

// Encrypts length bytes of source with the key (16 or 32 bytes) into
// destination, which receives AESEncryptedSize(length) bytes: iv, then the
// cipher text. Destination may begin at source itself (it is then written
// from its end), otherwise the two must not overlap.
void AESEncryptCBC(const uint8_t* key, std::size_t keyLength, const uint8_t* iv, const void* source,
                   std::size_t length, void* destination);

// Decrypts the length bytes of data (iv, then cipher text) in place with the
// key (16 or 32 bytes). The plain text is moved to the start of data and its
// length returned. Raises EAESDecryptError for a wrong length or padding.
std::size_t AESDecryptCBC(const uint8_t* key, std::size_t keyLength, void* data, std::size_t length);

// Whole blocks without padding, in place, with the given iv (the key
// wrapping of the AES-256 handler: /UE, /OE, and the password hash).
void AESEncryptCBCBlocks(const uint8_t* key, std::size_t keyLength, const uint8_t* iv, void* data,
                         std::size_t length);
void AESDecryptCBCBlocks(const uint8_t* key, std::size_t keyLength, const uint8_t* iv, void* data,
                         std::size_t length);

// One block with a 256-bit key, as /Perms is encrypted (ECB).
void AES256EncryptBlock(const uint8_t* key, uint8_t block[kAESBlockSize]);
void AES256DecryptBlock(const uint8_t* key, uint8_t block[kAESBlockSize]);

}  // namespace qx
