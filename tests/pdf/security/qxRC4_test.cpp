/*
 * Checks RC4Crypt against the key stream vectors of RFC 6229 and three plaintext vectors, in place
 * and out of place, and checks which key lengths it accepts. Running it twice with one key gives
 * back the input, so each call starts the cipher again from the key. A rejected key length raises
 * an error carrying "RC4: Invalid key length" and leaves the output bytes as they were.
 */
#include <gtest/gtest.h>

#include "ExpectFailure.h"
#include "TestHex.h"
#include "qxRC4.h"

namespace qx {
namespace {

using test::FromHex;
using test::ToHex;

// Key stream bytes of RFC 6229 at offsets 0, 16 and 4096.
struct KeyStreamCase {
    // Hex text: the key is 5, 16 or 32 bytes in the rows below, and each expected window is 16
    // bytes.
    const char* key;
    const char* at0;
    const char* at16;
    const char* at4096;
};
constexpr KeyStreamCase kRfc6229[] = {
    {"0102030405", "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919",
     "ff25b58995996707e51fbdf08b34d875"},
    {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c",
     "a36a4c301ae8ac13610ccbc12256cacc"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", "eaa6bd25880bf93d3f5d1e4ca2611d91",
     "cfa45c9f7e714b54bdfa80027cb14380", "f3e4c0a2e02d1d01f7f0a74618af2b48"},
};

TEST(RC4, KeyStreamOfRfc6229) {
    for (const auto& c : kRfc6229) {
        const std::string key = FromHex(c.key);
        // 4112 is 4096 plus 16, just enough to hold the last window checked at offset 4096.
        std::string stream(4112, '\0');  // encrypting zeros yields the key stream itself
        // The in-place overload, which overwrites the string with the cipher output.
        RC4Crypt(reinterpret_cast<const uint8_t*>(key.data()), key.size(), stream);
        EXPECT_EQ(ToHex(stream.substr(0, 16)), c.at0) << c.key;
        EXPECT_EQ(ToHex(stream.substr(16, 16)), c.at16) << c.key;
        EXPECT_EQ(ToHex(stream.substr(4096, 16)), c.at4096) << c.key;
    }
}

// The widely published plaintext vectors; decrypting in place restores the text.
TEST(RC4, TextVectorsRoundTripInPlace) {
    struct Case { std::string key, plain, cipher; };
    // Here the key and plaintext are used as their ASCII bytes, not hex; only the cipher column is
    // hex.
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        std::string data = c.plain;
        const auto* key = reinterpret_cast<const uint8_t*>(c.key.data());
        RC4Crypt(key, c.key.size(), data);
        EXPECT_EQ(ToHex(data), c.cipher);
        // Same key again: the key stream repeats, so a second XOR restores the plaintext.
        RC4Crypt(key, c.key.size(), data);
        EXPECT_EQ(data, c.plain);
    }
}

// Out of place: the source stays as it was and the destination gets what an
// in-place run gives, for lengths around nettle's word-sized steps.
TEST(RC4, OutOfPlaceMatchesInPlace) {
    const std::string key = FromHex("0102030405060708090a0b0c0d0e0f10");
    const auto* k = reinterpret_cast<const uint8_t*>(key.data());
    // Zero checks an empty run, and 4113 checks a long run whose length is odd.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{4113}}) {
        std::string source(length, '\0');
        // A non-zero pattern, so any change to the source or a wrong destination byte shows.
        for (std::size_t i = 0; i < length; ++i) source[i] = static_cast<char>(i * 7 + 3);
        const std::string original = source;
        std::string inPlace = source;
        RC4Crypt(k, key.size(), inPlace);
        // Filled with 'x' so that a destination byte left unwritten fails the comparison.
        std::string destination(length, 'x');
        RC4Crypt(k, key.size(), source.data(), destination.data(), length);
        EXPECT_EQ(destination, inPlace) << length;
        EXPECT_EQ(source, original) << length;
    }
    std::string destination = "keep";
    // A key length of zero on the out-of-place overload must fail before any byte of the
    // destination is written.
    test::ExpectFailure([&] { RC4Crypt(k, 0, key.data(), destination.data(), 4); }, "RC4: Invalid key length");
    EXPECT_EQ(destination, "keep");
}

TEST(RC4, KeyLengthMustBeOneTo256Bytes) {
    // The buffer is 257 bytes so that k is readable for every length tried, including the rejected
    // 257.
    const std::string key(257, 'k');
    const auto* k = reinterpret_cast<const uint8_t*>(key.data());
    std::string data = "data";
    for (std::size_t bad : {std::size_t{0}, std::size_t{257}}) {
        test::ExpectFailure([&] { RC4Crypt(k, bad, data); }, "RC4: Invalid key length");
        EXPECT_EQ(data, "data");
    }
    // The limits 1 and 256 are both accepted; data changes here, but its contents are not checked.
    EXPECT_NO_THROW(RC4Crypt(k, 1, data));
    EXPECT_NO_THROW(RC4Crypt(k, 256, data));
}

}  // namespace
}  // namespace qx
