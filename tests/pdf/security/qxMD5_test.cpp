/*
 * Checks MD5 against the RFC 1321 suite in two ways: in one call through MD5Of, and incrementally
 * through a single reused TqxMD5 context. A last case hashes a lone zero byte, so embedded NULs
 * count as data.
 */
#include <gtest/gtest.h>

#include "TestHex.h"
#include "qxMD5.h"

namespace qx {
namespace {

using test::ToHex;

// The test suite of RFC 1321, appendix A.5.
struct MD5Case {
    const char* message;
    const char* digest;
};
constexpr MD5Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5, Rfc1321TestSuite) {
    for (const auto& c : kRfc1321Suite) EXPECT_EQ(ToHex(MD5Of(c.message)), c.digest) << '"' << c.message << '"';
}

TEST(MD5, PiecesAndReuseGiveTheSameDigests) {
    TqxMD5 md5;
    for (const auto& c : kRfc1321Suite) {
        // Feed each message in uneven pieces through one context that Final restarts.
        const std::string message = c.message;
        // Pieces are seven bytes, the last one shorter; for the empty message no Update runs, so
        // Final on a context right after the previous Final must give the empty digest.
        for (std::size_t at = 0; at < message.size(); at += 7) md5.Update(message.substr(at, 7));
        EXPECT_EQ(ToHex(md5.Final()), c.digest) << '"' << c.message << '"';
    }
}

TEST(MD5, HashesZeroBytes) {
    // Built with an explicit length of 1, since the literal "\0" as a C string would be empty.
    EXPECT_EQ(ToHex(MD5Of(std::string(1, '\0'))), "93b885adfe0da089cdf634904fd59f71");
}

}  // namespace
}  // namespace qx
