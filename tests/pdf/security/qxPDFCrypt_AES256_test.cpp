// The AES-256 handler (revision 6): the entries qpdf wrote check as qpdf
// says, and the entries we write open with both passwords, give the same
// key, carry the permissions in /Perms and are fresh for every file.
#include <gtest/gtest.h>

#include "TestHex.h"
#include "qxAES.h"
#include "qxPDFCrypt.h"

namespace qx {
namespace {

using test::FromHex;
using test::ToHex;
using L = TqxPDFEncryptionLevel;

// The same AESV3 method is given for both arguments, and every value a document would supply is
// set before any password check.
TqxPDFDecrypt DecryptorFor(const TqxAES256Entries& entries, int64_t p, int revision = 6) {
    TqxPDFDecrypt d;
    d.SetLevel(L::elAES256);
    d.SetRevision(revision);
    d.SetCryptMethods(TqxCryptMethod::AESV3, TqxCryptMethod::AESV3);
    d.SetAES256Entries(entries);
    d.SetPermissionValue(p);
    return d;
}

// qpdf 11.3: --encrypt '' owner 256 (revision 6); its --show-encryption-key.
const TqxAES256Entries kQpdfEntries = {
    FromHex("9db901293ea41211eb90bc2b091243265d09a8c77a080f90a1746940569c3c857dfdb81b31161d5284c4f0867ccf1640"),
    FromHex("16790dd08355fdea6b4fcc53b270818645fce33fa69e722041f14157f307e353fef5a55c78e03b146bc3d0fb41719be1"),
    FromHex("97786fb08506284229d0fa1f0f84cda9ec222dad05ecf57414e9f8d9d018797b"),
    FromHex("d9214cb32167e132fc45b4b7c0562c40585d2df209fd9eb8f20afc7d98c7a3d6"),
    FromHex("74fea38883f9714ec6d3b5a37b573875")};
const char* const kQpdfKey = "a4a159344590ee6fd06117d021d98a27145d23a9bdfa88714abbd4a46ad8818f";

// The empty password opens as user only, "owner" as owner only, and "wrong" as neither.
TEST(AES256Handler, QpdfEntriesOpenAsQpdfSays) {
    struct Case { const char* password; bool owner, user; };
    for (const Case& c : {Case{"", false, true}, Case{"owner", true, false}, Case{"wrong", false, false}}) {
        SCOPED_TRACE(c.password);
        TqxPDFDecrypt d = DecryptorFor(kQpdfEntries, -4);
        // Preset to something non-empty, so the test sees that the owner check clears it.
        std::string recovered = "unchanged";
        EXPECT_EQ(d.CheckOwnerPassword(c.password, recovered), c.owner);
        EXPECT_EQ(recovered, "");  // revision 6 keeps no way back to the user password
        // The user check runs only when the owner check has failed.
        if (!c.owner) {
            EXPECT_EQ(d.CheckUserPassword(c.password), c.user);
        }
        if (c.owner || c.user) {
            EXPECT_EQ(ToHex(d.DecryptionKey()), kQpdfKey);
            EXPECT_TRUE(d.PermsMatch());
        }
    }
}

TEST(AES256Handler, PermsThatDisagreeWithPAreNoticed) {
    // -3904 is not the -4 the entries were made with: the user password still opens the file, so
    // only PermsMatch reveals the change.
    TqxPDFDecrypt d = DecryptorFor(kQpdfEntries, -3904);  // /P changed after encryption
    ASSERT_TRUE(d.CheckUserPassword(""));
    EXPECT_FALSE(d.PermsMatch());
}

TEST(AES256Handler, ShortEntriesAreRefused) {
    struct Case { const char* message; TqxAES256Entries entries; };
    // Drops the last byte of one entry through a member pointer; with a single entry shortened per
    // case, the message must name exactly that entry.
    const auto cut = [](std::string TqxAES256Entries::*entry) {
        TqxAES256Entries e = kQpdfEntries;
        (e.*entry).pop_back();
        return e;
    };
    const Case cases[] = {{"Invalid Owner Key.", cut(&TqxAES256Entries::O)},
                          {"Invalid User Key.", cut(&TqxAES256Entries::U)},
                          {"Invalid owner encryption key (/OE).", cut(&TqxAES256Entries::OE)},
                          {"Invalid user encryption key (/UE).", cut(&TqxAES256Entries::UE)},
                          {"Invalid encrypted permissions (/Perms).", cut(&TqxAES256Entries::Perms)}};
    for (const Case& c : cases) {
        TqxPDFDecrypt d;
        try {
            d.SetAES256Entries(c.entries);
            ADD_FAILURE() << "accepted; expected " << c.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(AES256Handler, WrittenEntriesOpenWithBothPasswordsAndRoundTrip) {
    using P = TqxUserPermissionsType;
    struct Case { std::string owner, user; TqxUserPermissions permissions; };
    // The cases cover an empty user password, two different passwords, an empty owner password,
    // and passwords of 200 and 130 bytes.
    const Case cases[] = {{"93R.;p.Wdxz>mku27", "", {}},
                          {"owner", "user", {P::AllowPrint, P::AllowCopy}},
                          {"", "same for both", TqxUserPermissions::Full()},
                          {std::string(200, 'o'), std::string(130, 'u'), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("owner '" + c.owner + "' user '" + c.user + "'");
        TqxPDFEncryptionSettings settings;
        settings.SetLevel(L::elAES256);
        settings.SetOwnerPassword(c.owner);
        settings.SetUserPassword(c.user);
        settings.SetUserPermissions(c.permissions);
        const TqxPDFEncryption e("Output1.pdf", settings, "D:20240229120000");
        // Identical inputs must still give a different file key and /U, so both come from fresh
        // random material.
        const TqxPDFEncryption other("Output1.pdf", settings, "D:20240229120000");
        ASSERT_EQ(e.FileKey().size(), 32u);
        EXPECT_NE(e.FileKey(), other.FileKey());
        EXPECT_NE(e.GetUserKey(), other.GetUserKey());
        EXPECT_EQ(e.GetOwnerKey().size(), 48u);
        EXPECT_EQ(e.GetUserKey().size(), 48u);

        TqxPDFDecrypt asOwner = DecryptorFor(e.AES256Entries(), e.GetPermissionValue());
        std::string ignored;
        // With no owner password, the user password opens as owner.
        EXPECT_TRUE(asOwner.CheckOwnerPassword(c.owner.empty() ? c.user : c.owner, ignored));
        EXPECT_EQ(asOwner.DecryptionKey(), e.FileKey());
        EXPECT_TRUE(asOwner.PermsMatch());
        TqxPDFDecrypt asUser = DecryptorFor(e.AES256Entries(), e.GetPermissionValue());
        EXPECT_TRUE(asUser.CheckUserPassword(c.user));
        EXPECT_EQ(asUser.DecryptionKey(), e.FileKey());
        // After restricting to the user's rights, the permissions read back must equal the ones
        // that were set.
        asUser.RestrictPermissions();
        EXPECT_EQ(asUser.Permissions(), c.permissions);

        for (const std::string& plain : {std::string(), std::string("x"), std::string(1000, '\0')}) {
            const std::string cipher = e.EncryptData(plain, 12, 0);
            // The encrypted size is predicted before encrypting, for every length, including zero.
            EXPECT_EQ(cipher.size(), e.EncryptedSize(plain.size()));
            EXPECT_NE(cipher, e.EncryptData(plain, 12, 0));  // a fresh initialization vector each time
            EXPECT_EQ(asUser.DecryptString(cipher, 12, 0), plain);
        }
        // A signature's /Contents is stored in clear: a string that does not decrypt stays as it is.
        for (const std::string& clear : {std::string(20, 'c'), std::string(48, '\0')}) {
            // Twenty bytes are not whole blocks, and 48 zero bytes fail the padding check;
            // DecryptString hands both back unchanged, but DecryptStream throws.
            EXPECT_EQ(asUser.DecryptString(clear, 12, 0), clear);
            TMemoryStream stream{std::string(clear)};
            EXPECT_THROW(asUser.DecryptStream(stream, 12, 0), EAESDecryptError);
        }
    }
}

}  // namespace
}  // namespace qx
