// The reading and writing side against files that qpdf encrypted.
#include <gtest/gtest.h>

#include "QpdfCryptFixtures.h"

namespace qx {
namespace {

using namespace test;
using P = TqxUserPermissionsType;

// Each test gets its own copy of the loaded cases. Each case supplies a level, passwords, the
// file's /O, /U and /P, and the key and plain bytes qpdf produced.
class QpdfFiles : public ::testing::Test {
protected:
    const std::vector<QpdfCryptCase> cases_ = LoadQpdfCryptCases();
};

// perLevel is indexed by the level's integer value. At least three cases are needed at index 0 and
// five at index 1.
TEST_F(QpdfFiles, FixturesCoverBothLevels) {
    int perLevel[2] = {};
    for (const auto& c : cases_) ++perLevel[static_cast<int>(c.Level())];
    EXPECT_GE(perLevel[0], 3);
    EXPECT_GE(perLevel[1], 5);
}

TEST_F(QpdfFiles, OwnerPasswordOpensAndRecoversTheUserPassword) {
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        // Starting from a non-empty value shows that CheckOwnerPassword overwrites its second
        // argument with the user password it recovers.
        std::string recovered = "untouched";
        EXPECT_TRUE(d.CheckOwnerPassword(c.OwnerPassword(), recovered));
        EXPECT_EQ(ToHex(recovered), c.Text("recovered_user"));
        EXPECT_EQ(ToHex(d.DecryptionKey()), c.Text("key"));
    }
}

// The user path must reach the same file key as the owner path above.
TEST_F(QpdfFiles, UserPasswordOpensWithTheSameFileKey) {
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        EXPECT_TRUE(d.CheckUserPassword(c.Bytes("user")));
        EXPECT_EQ(ToHex(d.DecryptionKey()), c.Text("key"));
    }
}

// After failed checks, DecryptionKey must still read as zero bytes: 5 at 40 bits (10 hex digits)
// and 16 at 128 bits (32 hex digits).
TEST_F(QpdfFiles, WrongPasswordsAreRefusedAndChangeNothing) {
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        std::string recovered;
        for (const std::string& wrong : {std::string("wrong"), "x" + c.Bytes("user"), "x" + c.OwnerPassword()}) {
            EXPECT_FALSE(d.CheckUserPassword(wrong)) << wrong;
            EXPECT_FALSE(d.CheckOwnerPassword(wrong, recovered)) << wrong;
        }
        EXPECT_EQ(ToHex(d.DecryptionKey()), std::string(c.Level() == TqxPDFEncryptionLevel::el40bit ? 10 : 32, '0'));
        // An empty password is only wrong when the case has a non-empty user password.
        if (!c.Bytes("user").empty()) {
            EXPECT_FALSE(d.CheckUserPassword(""));
            EXPECT_FALSE(d.CheckOwnerPassword("", recovered));
        }
        // Skipped when the two are equal, because then the user password opens as owner too.
        if (c.Bytes("user") != c.OwnerPassword()) {  // the user password does not open as owner
            EXPECT_FALSE(d.CheckOwnerPassword(c.Bytes("user"), recovered));
        }
    }
}

// Only the first 32 bytes reach the padded password, so text after byte 32 is ignored. Dropping
// byte 32 changes the padded value and must fail. Cases with user passwords of 32 bytes or fewer
// are skipped.
TEST_F(QpdfFiles, PasswordsCountByTheirFirst32Bytes) {
    for (const auto& c : cases_) {
        const std::string user = c.Bytes("user");
        if (user.size() <= 32) continue;
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        EXPECT_TRUE(d.CheckUserPassword(user.substr(0, 32) + "anything after byte 32"));
        EXPECT_FALSE(d.CheckUserPassword(user.substr(0, 31)));
    }
}

TEST_F(QpdfFiles, StringsAndStreamsDecryptWithTheirObjectKeys) {
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        // The file key must be set before any object can be decrypted, so a failed check stops
        // this case.
        ASSERT_TRUE(d.CheckUserPassword(c.Bytes("user")));
        const int32_t streamObject = std::stoi(c.Text("stream_object"));
        const int32_t stringObject = std::stoi(c.Text("string_object"));

        TMemoryStream stream(c.Bytes("stream_cipher"));
        // The position is moved to the end first; after decrypting it must be back at 0.
        stream.SetPosition(stream.Size());
        d.DecryptStream(stream, streamObject, 0);
        EXPECT_EQ(ToHex(stream.Bytes()), c.Text("stream_plain"));
        EXPECT_EQ(stream.Position(), 0);

        EXPECT_EQ(ToHex(d.DecryptString(c.Bytes("string_cipher"), stringObject, 0)), c.Text("string_plain"));
        // Another object number or generation gives another key.
        EXPECT_NE(ToHex(d.DecryptString(c.Bytes("string_cipher"), stringObject + 1, 0)), c.Text("string_plain"));
        EXPECT_NE(ToHex(d.DecryptString(c.Bytes("string_cipher"), stringObject, 1)), c.Text("string_plain"));
    }
}

// qpdf's verdicts on what the user password allows, against RestrictPermissions.
// At 40 bits qpdf reads the last four permissions from other bits, so only the
// first four are compared there.
TEST_F(QpdfFiles, RestrictedPermissionsMatchQpdfsVerdicts) {
    // The name is qpdf's capability name looked up through Allowed. revision3Only marks
    // permissions that /P carries only at 128 bits.
    struct Capability { const char* name; P permission; bool revision3Only; };
    const Capability capabilities[] = {
        {"printlow", P::AllowPrint, false},       {"modifyother", P::AllowModify, false},
        {"extract", P::AllowCopy, false},         {"modifyannotations", P::AllowAnnotation, false},
        {"modifyforms", P::AllowFormFill, true},  {"accessibility", P::AllowAccessibility, true},
        {"modifyassembly", P::AllowDocAssembly, true}, {"printhigh", P::AllowHighResPrint, true},
    };
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        // A decryptor set up from a file starts with Full; only RestrictPermissions applies /P.
        EXPECT_EQ(d.Permissions(), TqxUserPermissions::Full());
        d.RestrictPermissions();
        for (const auto& cap : capabilities) {
            // At 40 bits the revision-3-only permissions stay granted after restricting, matching
            // the 0xF0 read-back in the permissions tests.
            if (c.Level() == TqxPDFEncryptionLevel::el128bit || !cap.revision3Only)
                EXPECT_EQ(d.Permissions().Contains(cap.permission), c.Allowed(cap.name)) << cap.name;
            else
                EXPECT_TRUE(d.Permissions().Contains(cap.permission)) << cap.name;
        }
    }
}

// The writing side: same passwords and level give qpdf's /O; the permissions
// the file grants give qpdf's /P.
TEST_F(QpdfFiles, EncryptionComputesQpdfsOwnerKeyAndPermissionValue) {
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        d.RestrictPermissions();
        TqxPDFEncryptionSettings settings;
        settings.SetLevel(c.Level());
        settings.SetOwnerPassword(c.Bytes("owner"));
        settings.SetUserPassword(c.Bytes("user"));
        settings.SetUserPermissions(d.Permissions());
        // /O must match qpdf's whatever this name and date are, so the owner key here depends only
        // on the passwords and the level.
        const TqxPDFEncryption e("Output1.pdf", settings, "D:20240101");
        EXPECT_EQ(ToHex(e.GetOwnerKey()), c.Text("O"));
        EXPECT_EQ(e.GetPermissionValue(), c.P());
    }
}

TEST_F(QpdfFiles, UnsignedPermissionValueGivesTheSameKey) {
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        // Adding 2^32 gives the unsigned reading of the same 32 bits. Both readings must lead to
        // the same file key.
        d.SetPermissionValue(c.P() + 0x100000000LL);  // the unsigned 32-bit form
        EXPECT_TRUE(d.CheckUserPassword(c.Bytes("user")));
        EXPECT_EQ(ToHex(d.DecryptionKey()), c.Text("key"));
    }
}

// Revision 3 compares only the first 16 bytes of /U. Replacing the last 16 bytes (32 hex digits)
// with EE bytes still opens. Changing only the first byte (2 hex digits) fails.
TEST_F(QpdfFiles, Revision3ComparesOnlyTheFirstHalfOfU) {
    for (const auto& c : cases_) {
        if (c.Level() != TqxPDFEncryptionLevel::el128bit) continue;
        SCOPED_TRACE(c.Name());
        TqxPDFDecrypt d = DecryptorFor(c);
        d.SetUserKey("<" + c.Text("U").substr(0, 32) + std::string(32, 'E') + ">");
        EXPECT_TRUE(d.CheckUserPassword(c.Bytes("user")));
        d.SetUserKey("<" + std::string(2, 'E') + c.Text("U").substr(2) + ">");
        EXPECT_FALSE(d.CheckUserPassword(c.Bytes("user")));
    }
}

}  // namespace
}  // namespace qx
