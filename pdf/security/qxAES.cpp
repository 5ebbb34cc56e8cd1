/*
 * AES in CBC mode over nettle, as PDF stores encrypted data. TAESKey builds a one-direction key
 * schedule for a 16- or 32-byte key and runs CBC in place over whole blocks. AESEncryptCBC writes
 * the iv and then the padded cipher text, and AESDecryptCBC checks the length and padding and
 * moves the plain text to the front. The Blocks variants chain without padding, and the two
 * single-block functions use a 256-bit key without chaining. Each CBC call copies the iv into a
 * local chain buffer, because nettle advances the iv it is given.
 */
#include "qxAES.h"

#include <cstring>

#include <nettle/aes.h>
#include <nettle/cbc.h>


namespace qx {

namespace {

// The key schedule of a 128- or 256-bit key, for one direction.
class TAESKey {
public:
    enum TDirection { Encrypting, Decrypting };

    // wide_ is set before the length check, but any length other than 16 or 32 throws before the
    // schedule is used.
    TAESKey(const uint8_t* key, std::size_t keyLength, TDirection direction) : wide_(keyLength == 32) {
        if (keyLength != 16 && keyLength != 32) throw Exception("AES: Invalid key length");
        if (wide_)
            direction == Encrypting ? aes256_set_encrypt_key(&ctx_.wide, key) : aes256_set_decrypt_key(&ctx_.wide, key);
        else
            direction == Encrypting ? aes128_set_encrypt_key(&ctx_.narrow, key) : aes128_set_decrypt_key(&ctx_.narrow, key);
    }

    void EncryptCBC(uint8_t* iv, uint8_t* data, std::size_t length) const {
        if (wide_)
            cbc_aes256_encrypt(&ctx_.wide, iv, length, data, data);
        else
            cbc_aes128_encrypt(&ctx_.narrow, iv, length, data, data);
    }

    void DecryptCBC(uint8_t* iv, uint8_t* data, std::size_t length) const {
        if (wide_)
            cbc_decrypt(&ctx_.wide, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), kAESBlockSize, iv, length,
                        data, data);
        else
            cbc_decrypt(&ctx_.narrow, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt), kAESBlockSize, iv,
                        length, data, data);
    }

private:
    // Only the member chosen by wide_ is set up by the constructor and read afterwards.
    union {
        aes128_ctx narrow;
        aes256_ctx wide;
    } ctx_;
    bool wide_;
};

void CheckWholeBlocks(std::size_t length) {
    if (length % kAESBlockSize != 0)
        throw Exception(FormatMessage("AES: %d bytes are no whole number of blocks", static_cast<int64_t>(length)));
}

}  // namespace

void AESEncryptCBC(const uint8_t* key, std::size_t keyLength, const uint8_t* iv, const void* source,
                   std::size_t length, void* destination) {
    const TAESKey schedule(key, keyLength, TAESKey::Encrypting);
    auto* out = static_cast<uint8_t*>(destination);
    // The text goes 16 bytes past the start of destination, so memmove also works when destination
    // begins at source.
    uint8_t* text = out + kAESBlockSize;
    std::memmove(text, source, length);
    const std::size_t padded = AESEncryptedSize(length) - kAESBlockSize;
    // For example, length 20 gives AESEncryptedSize 48, so padded is 32 and 12 bytes of value 12
    // follow the text. Length 16 adds a whole block of sixteen 16s.
    std::memset(text + length, static_cast<int>(padded - length), padded - length);
    uint8_t chain[kAESBlockSize];
    std::memcpy(chain, iv, kAESBlockSize);
    // The iv is written only after the memmove, since with destination == source it would
    // overwrite source bytes not yet moved.
    std::memcpy(out, iv, kAESBlockSize);
    schedule.EncryptCBC(chain, text, padded);
}

std::size_t AESDecryptCBC(const uint8_t* key, std::size_t keyLength, void* data, std::size_t length) {
    // At least the iv and one block are required, because the padding takes 1 to 16 bytes of the
    // last block.
    if (length < 2 * kAESBlockSize || length % kAESBlockSize != 0)
        throw EAESDecryptError(FormatMessage("AES-encrypted data of %d bytes: not an initialization vector "
                                             "followed by whole blocks",
                                             static_cast<int64_t>(length)));
    const TAESKey schedule(key, keyLength, TAESKey::Decrypting);
    auto* bytes = static_cast<uint8_t*>(data);
    uint8_t iv[kAESBlockSize];
    std::memcpy(iv, bytes, kAESBlockSize);
    const std::size_t textLength = length - kAESBlockSize;
    schedule.DecryptCBC(iv, bytes + kAESBlockSize, textLength);

    // n bytes of value n end the text, 1 <= n <= 16.
    const uint8_t pad = bytes[length - 1];
    bool padOk = pad >= 1 && pad <= kAESBlockSize;
    // For a pad of 3, the last three bytes must all be 3. Any mismatch, or a pad of 0 or above 16,
    // is rejected.
    for (std::size_t i = 1; padOk && i <= pad; ++i) padOk = bytes[length - i] == pad;
    if (!padOk) throw EAESDecryptError("AES-encrypted data with a wrong padding (wrong key, or damaged data)");
    // pad is at most 16 and textLength at least 16, so this cannot underflow.
    const std::size_t plainLength = textLength - pad;
    std::memmove(bytes, bytes + kAESBlockSize, plainLength);
    return plainLength;
}

void AESEncryptCBCBlocks(const uint8_t* key, std::size_t keyLength, const uint8_t* iv, void* data,
                         std::size_t length) {
    CheckWholeBlocks(length);
    uint8_t chain[kAESBlockSize];
    std::memcpy(chain, iv, kAESBlockSize);
    TAESKey(key, keyLength, TAESKey::Encrypting).EncryptCBC(chain, static_cast<uint8_t*>(data), length);
}

void AESDecryptCBCBlocks(const uint8_t* key, std::size_t keyLength, const uint8_t* iv, void* data,
                         std::size_t length) {
    CheckWholeBlocks(length);
    uint8_t chain[kAESBlockSize];
    std::memcpy(chain, iv, kAESBlockSize);
    TAESKey(key, keyLength, TAESKey::Decrypting).DecryptCBC(chain, static_cast<uint8_t*>(data), length);
}

// ECB on a single block with a 32-byte key. No iv and no chaining are involved.
void AES256EncryptBlock(const uint8_t* key, uint8_t block[kAESBlockSize]) {
    aes256_ctx ctx;
    aes256_set_encrypt_key(&ctx, key);
    aes256_encrypt(&ctx, kAESBlockSize, block, block);
}

void AES256DecryptBlock(const uint8_t* key, uint8_t block[kAESBlockSize]) {
    aes256_ctx ctx;
    aes256_set_decrypt_key(&ctx, key);
    aes256_decrypt(&ctx, kAESBlockSize, block, block);
}

}  // namespace qx
