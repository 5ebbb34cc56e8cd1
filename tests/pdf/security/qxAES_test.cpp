// AES-CBC as PDF stores it: the published test vectors, the initialization
// vector in front and PKCS#5 padding on a round trip, and data that cannot be
// decrypted refused with EAESDecryptError.
#include <gtest/gtest.h>

#include <string>

#include "TestHex.h"
#include "qxAES.h"

namespace qx {
namespace {

using test::FromHex;
using test::ToHex;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// NIST SP 800-38A, F.2.1 and F.2.5: CBC-AES128 and CBC-AES256 encryption.
TEST(AESBlocks, MatchThePublishedVectors) {
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    struct Vector { std::string key, cipher; };
    const Vector vectors[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const Vector& v : vectors) {
        const std::string key = FromHex(v.key);
        std::string data = plain;
        AESEncryptCBCBlocks(Bytes(key), key.size(), Bytes(iv), data.data(), data.size());
        EXPECT_EQ(ToHex(data), v.cipher);
        AESDecryptCBCBlocks(Bytes(key), key.size(), Bytes(iv), data.data(), data.size());
        EXPECT_EQ(data, plain);
        // The same first block, as PDF stores it: iv in front, one block of padding behind.
        std::string stored(AESEncryptedSize(plain.size()), '\0');
        AESEncryptCBC(Bytes(key), key.size(), Bytes(iv), plain.data(), plain.size(), stored.data());
        EXPECT_EQ(stored.size(), 16 + plain.size() + 16);
        EXPECT_EQ(ToHex(stored.substr(0, 16 + plain.size())), ToHex(iv) + v.cipher);
        stored.resize(AESDecryptCBC(Bytes(key), key.size(), stored.data(), stored.size()));
        EXPECT_EQ(stored, plain);
    }
}

TEST(AESCBC, RoundTripPadsEveryLengthToWholeBlocks) {
    const std::string iv = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    for (const std::string& key : {std::string(16, 'k'), std::string(32, 'K')}) {
        for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 1000}) {
            SCOPED_TRACE("key " + std::to_string(key.size()) + " length " + std::to_string(length));
            std::string plain(length, '\0');
            for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7 + 3);
            // In place: the buffer begins with the plain text and has room for the rest.
            std::string data = plain;
            data.resize(AESEncryptedSize(length));
            AESEncryptCBC(Bytes(key), key.size(), Bytes(iv), data.data(), length, data.data());
            EXPECT_EQ(data.size() % 16, 0u);
            EXPECT_GT(data.size(), length + 16);
            EXPECT_EQ(data.substr(0, 16), iv);
            data.resize(AESDecryptCBC(Bytes(key), key.size(), data.data(), data.size()));
            EXPECT_EQ(data, plain);
        }
    }
}

TEST(AESCBC, DataThatCannotBeDecryptedIsRefused) {
    const std::string key(16, 'k');
    const std::string iv(16, 'i');
    std::string valid(AESEncryptedSize(20), '\0');
    AESEncryptCBC(Bytes(key), key.size(), Bytes(iv), "twenty bytes of text", 20, valid.data());

    // A last block that decrypts to the given final bytes.
    const auto endingIn = [&](const std::string& lastBytes) {
        std::string block = std::string(16 - lastBytes.size(), 'x') + lastBytes;
        std::string data = iv + block;
        AESEncryptCBCBlocks(Bytes(key), key.size(), Bytes(iv), data.data() + 16, 16);
        return data;
    };
    struct Case { const char* name; std::string data; };
    const Case cases[] = {
        {"empty", ""},
        {"iv only", iv},
        {"half a block", valid.substr(0, 24)},
        {"a block and a byte", valid + "x"},
        {"padding byte 0", endingIn(std::string(1, '\0'))},
        {"padding byte 17", endingIn(std::string(1, '\x11'))},
        {"padding bytes that differ", endingIn("\x02\x02\x01\x03\x03")},
        {"damaged cipher text", [&] {
             // The last bit of the first cipher block flips the last plain byte: padding 13 instead of 12.
             std::string damaged = valid;
             damaged[valid.size() - 17] ^= 0x01;
             return damaged;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data;
        EXPECT_THROW(AESDecryptCBC(Bytes(key), key.size(), data.data(), data.size()), EAESDecryptError);
    }
}

}  // namespace
}  // namespace qx
