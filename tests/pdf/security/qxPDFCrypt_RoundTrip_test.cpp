// Values written by TqxPDFEncryption open with TqxPDFDecrypt at both levels.
#include <gtest/gtest.h>

#include "TestHex.h"
#include "qxMD5.h"
#include "qxPDFCrypt.h"

namespace qx {
namespace {

using test::ToHex;
using L = TqxPDFEncryptionLevel;
using P = TqxUserPermissionsType;

// The pairs cover a long owner with an empty user, both set, an empty owner, equal passwords, and
// an embedded NUL plus a byte above 0x7F. The last case needs lengths to come from std::string and
// not from a terminator.
struct Passwords { std::string owner, user; };
const Passwords kPasswords[] = {
    {"93R.;p.Wdxz>mku27", ""}, {"owner", "user"}, {"", "only user"}, {"same", "same"},
    {std::string("own\0er", 6), std::string("\x28\xBE-user", 7)},
};

// The name and date seeds are fixed, so the file ID and keys are the same on every call with the
// same arguments.
TqxPDFEncryption MakeEncryption(L level, const Passwords& pw, TqxUserPermissions permissions = {}) {
    TqxPDFEncryptionSettings s;
    s.SetLevel(level);
    s.SetOwnerPassword(pw.owner);
    s.SetUserPassword(pw.user);
    s.SetUserPermissions(permissions);
    return TqxPDFEncryption("Output1.pdf", s, "D:20240229120000+03'00'");
}

// The decryptor fed as from a written file: /ID as hex digits, /O and /U as
// hex or literal tokens.
TqxPDFDecrypt DecryptorOf(const TqxPDFEncryption& e, bool literalTokens) {
    TqxPDFDecrypt d;
    d.SetLevel(e.Level());
    d.SetFileId(ToHex(e.GetFileId()));
    // The literal form wraps the raw 32 bytes in parentheses without escaping. As exactly 32 bytes
    // they are kept as they stand.
    d.SetOwnerKey(literalTokens ? "(" + e.GetOwnerKey() + ")" : "<" + ToHex(e.GetOwnerKey()) + ">");
    d.SetUserKey(literalTokens ? "(" + e.GetUserKey() + ")" : "<" + ToHex(e.GetUserKey()) + ">");
    d.SetPermissionValue(e.GetPermissionValue());
    return d;
}

// The ID is the MD5 of the name seed followed directly by the date seed, with nothing between
// them.
TEST(EncryptionValues, FileIdIsMD5OfTheTwoSeeds) {
    const TqxPDFEncryption e = MakeEncryption(L::el128bit, kPasswords[0]);
    EXPECT_EQ(e.GetFileId(), [] {
        const TqxMD5Digest d = MD5Of("Output1.pdfD:20240229120000+03'00'");
        return std::string(d.begin(), d.end());
    }());
}

TEST(EncryptionValues, SameInputsGiveSameValues) {
    for (L level : {L::el40bit, L::el128bit}) {
        const TqxPDFEncryption a = MakeEncryption(level, kPasswords[1]);
        const TqxPDFEncryption b = MakeEncryption(level, kPasswords[1]);
        EXPECT_EQ(a.GetFileId(), b.GetFileId());
        EXPECT_EQ(a.GetOwnerKey(), b.GetOwnerKey());
        EXPECT_EQ(a.GetUserKey(), b.GetUserKey());
        EXPECT_EQ(a.FileKey(), b.FileKey());
    }
}

// The file key is 5 bytes at 40 bits and 16 at 128 bits. At 128 bits the last 16 bytes of /U are
// zero; at 40 bits they are not.
TEST(EncryptionValues, KeySizesAndRevision3UserKeyLayout) {
    const TqxPDFEncryption r2 = MakeEncryption(L::el40bit, kPasswords[1]);
    const TqxPDFEncryption r3 = MakeEncryption(L::el128bit, kPasswords[1]);
    EXPECT_EQ(r2.FileKey().size(), 5u);
    EXPECT_EQ(r3.FileKey().size(), 16u);
    EXPECT_EQ(r3.GetUserKey().substr(16), std::string(16, '\0'));
    EXPECT_NE(r2.GetUserKey().substr(16), std::string(16, '\0'));
}

TEST(EncryptionRoundTrip, OwnerAndUserPasswordsOpenWhatWasWritten) {
    for (L level : {L::el40bit, L::el128bit}) {
        for (const auto& pw : kPasswords) {
            for (bool literal : {false, true}) {
                SCOPED_TRACE("level " + std::to_string(int(level)) + " owner '" + pw.owner + "' user '" + pw.user +
                             (literal ? "' literal" : "' hex"));
                const TqxPDFEncryption e = MakeEncryption(level, pw, {P::AllowPrint, P::AllowFormFill});
                TqxPDFDecrypt asOwner = DecryptorOf(e, literal);
                std::string recovered;
                // When the owner password is empty, the user password is expected to open as
                // owner.
                EXPECT_TRUE(asOwner.CheckOwnerPassword(pw.owner.empty() ? pw.user : pw.owner, recovered));
                EXPECT_EQ(ToHex(recovered), ToHex(pw.user));
                EXPECT_EQ(ToHex(asOwner.DecryptionKey()), ToHex(e.FileKey()));

                TqxPDFDecrypt asUser = DecryptorOf(e, literal);
                EXPECT_TRUE(asUser.CheckUserPassword(pw.user));
                EXPECT_EQ(ToHex(asUser.DecryptionKey()), ToHex(e.FileKey()));
                // One extra byte must fail. These passwords are all shorter than 32 bytes, so the
                // extra byte changes the padded value.
                EXPECT_FALSE(asUser.CheckUserPassword(pw.user + "?"));
                EXPECT_FALSE(asUser.CheckOwnerPassword(pw.owner + "?", recovered));
            }
        }
    }
}

TEST(EncryptionRoundTrip, StringsAndStreamsComeBackByteForByte) {
    std::string plain;
    // 100000 bytes whose values depend on both i and i / 256, so the input does not repeat over
    // short spans.
    for (int i = 0; i < 100000; ++i) plain += static_cast<char>(i * 7 + i / 256);
    for (L level : {L::el40bit, L::el128bit}) {
        const TqxPDFEncryption e = MakeEncryption(level, kPasswords[0]);
        TqxPDFDecrypt d = DecryptorOf(e, false);
        ASSERT_TRUE(d.CheckUserPassword(""));
        // The object numbers sit around byte boundaries: 255 and 256, 65536, and 16777215 (2^24 -
        // 1). This checks that each byte of a number up to three bytes changes the key.
        for (int32_t object : {1, 2, 255, 256, 65536, 16777215}) {
            const std::string cipher = e.EncryptData(plain, object, 0);
            // Encryption keeps the length, so the cipher text can replace the plain text in place.
            ASSERT_EQ(cipher.size(), plain.size());
            EXPECT_NE(cipher, plain);
            EXPECT_EQ(d.DecryptString(cipher, object, 0), plain) << object;
            TMemoryStream stream(cipher);
            d.DecryptStream(stream, object, 0);
            EXPECT_EQ(stream.Bytes(), plain) << object;
        }
        // Each object has its own key stream; empty data stays empty.
        EXPECT_NE(e.EncryptData(plain, 1, 0), e.EncryptData(plain, 2, 0));
        // An empty input gives an empty output for any object.
        EXPECT_EQ(e.EncryptData("", 5, 0), "");
    }
}

}  // namespace
}  // namespace qx
