// How the reading side takes a file's /ID, /O and /U, and password padding.
#include <gtest/gtest.h>

#include "ExpectFailure.h"
#include "TestHex.h"
#include "qxPDFCrypt.h"

namespace qx {
namespace {

using test::ExpectFailure;
using test::FromHex;
using test::ToHex;

// The 32 padding bytes that PadPassword appends, written as 64 hex digits (two per byte); the
// cases below compare against this text or a prefix of it.
constexpr const char* kPaddingHex = "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a";

// A password keeps its first bytes and is filled from the start of the padding up to 32. An empty
// password becomes the whole padding. "ab" becomes 61 62 followed by the first 30 padding bytes,
// the first 60 hex digits. A 40-byte password is cut to its first 32 bytes and gets no padding.
TEST(PadPassword, CompletesOrCutsTo32Bytes) {
    EXPECT_EQ(ToHex(TqxBasePDFCrypt::PadPassword("")), kPaddingHex);
    EXPECT_EQ(ToHex(TqxBasePDFCrypt::PadPassword("ab")), "6162" + std::string(kPaddingHex).substr(0, 60));
    const std::string long40(40, 'x');
    EXPECT_EQ(ToHex(TqxBasePDFCrypt::PadPassword(long40)), ToHex(long40.substr(0, 32)));
}

// All three spellings must leave the same 16 bytes: 32 hex digits in upper case, 32 in lower case,
// or exactly 16 raw bytes.
TEST(SetFileId, HexDigitsOrRawBytesGiveSixteenBytes) {
    const std::string bytes = FromHex("00112233445566778899aabbccddeeff");
    struct Case { std::string text; };
    const Case cases[] = {{"00112233445566778899AABBCCDDEEFF"}, {"00112233445566778899aabbccddeeff"}, {bytes}};
    for (const auto& c : cases) {
        TqxPDFDecrypt d;
        d.SetFileId(c.text);
        EXPECT_EQ(d.GetFileId(), bytes) << c.text;
    }
}

// Each refused text must fail with "Invalid FileId." and leave GetFileId empty on a fresh
// decryptor.
TEST(SetFileId, AnythingElseIsAnInvalidFileId) {
    const std::string refused[] = {
        "",
        std::string(15, 'r'),                             // raw bytes that are not 16
        std::string(33, 'a'),                             // 33 digits
        "0011223344556677889900112233445z",               // 32 characters, not all digits
        "<00112233445566778899aabbccddeeff>",             // delimiters are not part of the text
    };
    for (const auto& text : refused) {
        TqxPDFDecrypt d;
        ExpectFailure([&] { d.SetFileId(text); }, "Invalid FileId.");
        EXPECT_EQ(d.GetFileId(), "");
    }
}

// Each key has its own message, so a caller can tell which of /O and /U was empty.
TEST(SetKeys, EmptyTokensAreInvalid) {
    TqxPDFDecrypt d;
    ExpectFailure([&] { d.SetOwnerKey(""); }, "Invalid Owner Key.");
    ExpectFailure([&] { d.SetUserKey(""); }, "Invalid User Key.");
}

// Hex and literal tokens both end as 32-byte fields. Shorter values are filled with zero bytes and
// longer ones are cut. For example, the spaced, upper-case hex token skips whitespace and yields
// 10 bytes plus 22 zeros.
TEST(SetKeys, HexAndLiteralTokensFillThe32ByteFields) {
    const std::string key = FromHex(kPaddingHex);
    struct Case { const char* what; std::string token; std::string expected; };
    // Exactly 32 bytes, so the backslash and the 'n' after it stay two separate bytes and are not
    // read as an escape.
    const std::string withBackslash = "\\n" + std::string(30, 'k');  // already resolved bytes: kept as they are
    std::string escaped, resolved;  // longer than 32: its escapes are resolved
    for (int i = 0; i < 8; ++i) {
        escaped += "\\(\\)\\\\\\050";
        resolved += "()\\(";
    }
    const Case cases[] = {
        {"hex", "<" + std::string(kPaddingHex) + ">", key},
        {"hex with spaces and upper case", "<28 BF 4E 5E\n4E758A41 6400>", FromHex("28bf4e5e4e758a416400") + std::string(22, '\0')},
        {"hex beyond 32 bytes", "<" + std::string(kPaddingHex) + "ffff>", key},
        {"literal of 32 bytes", "(" + key + ")", key},
        {"literal with a backslash", "(" + withBackslash + ")", withBackslash},
        {"short literal", "(abc)", "abc" + std::string(29, '\0')},
        {"long literal with escapes", "(" + escaped + ")", resolved},
    };
    for (const auto& c : cases) {
        TqxPDFDecrypt d;
        // The same token goes to both setters, so each case also checks that /O and /U are parsed
        // alike.
        d.SetOwnerKey(c.token);
        d.SetUserKey(c.token);
        EXPECT_EQ(ToHex(d.GetOwnerKey()), ToHex(c.expected)) << c.what;
        EXPECT_EQ(ToHex(d.GetUserKey()), ToHex(c.expected)) << c.what;
    }
}

}  // namespace
}  // namespace qx
