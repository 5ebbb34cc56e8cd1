/*
 * Checks TqxUserPermissions as a one-byte bit set and TqxPDFEncryptionSettings as the encryptor's
 * input: its defaults, setters that store values whole, and Lock. After Lock, each of the five
 * setters fails with one message even when given the stored value. Values stay readable, except
 * that OwnerPassword reads empty. An encryptor built from locked settings still uses the stored
 * owner password.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ExpectFailure.h"
#include "qxPDFCrypt.h"

namespace qx {
namespace {

using L = TqxPDFEncryptionLevel;
using P = TqxUserPermissionsType;

// Bits shown here: copy 1, modify 2, print 4, high-resolution print 128. Full is 255, and
// excluding modify leaves 255 - 2.
TEST(UserPermissions, OneBitPerPermissionInOneByte) {
    EXPECT_EQ(TqxUserPermissions().Bits(), 0);
    EXPECT_EQ(TqxUserPermissions::Full().Bits(), 255);
    EXPECT_EQ(TqxUserPermissions({P::AllowCopy}).Bits(), 1);
    EXPECT_EQ(TqxUserPermissions({P::AllowPrint, P::AllowHighResPrint}).Bits(), 4 | 128);
    TqxUserPermissions set = TqxUserPermissions::Full();
    set.Exclude(P::AllowModify);
    EXPECT_FALSE(set.Contains(P::AllowModify));
    EXPECT_TRUE(set.Contains(P::AllowCopy));
    EXPECT_EQ(set.Bits(), 255 - 2);
}

TEST(EncryptionSettings, NewSettingsAreUnlockedOff128BitWithFullPermissions) {
    const TqxPDFEncryptionSettings s;
    EXPECT_TRUE(s.CanChange());
    EXPECT_FALSE(s.Enabled());
    EXPECT_EQ(s.Level(), L::el128bit);
    EXPECT_EQ(s.OwnerPassword(), "");
    EXPECT_EQ(s.UserPassword(), "");
    EXPECT_EQ(s.UserPermissions(), TqxUserPermissions::Full());
}

// The 40-byte password is kept whole; only encryption cuts it to 32 bytes. The embedded NUL stays
// because the length comes from the string.
TEST(EncryptionSettings, WritersStoreValuesWhole) {
    TqxPDFEncryptionSettings s;
    const std::string longPassword(40, 'p');
    s.SetEnabled(true);
    s.SetLevel(L::el40bit);
    s.SetOwnerPassword(longPassword);
    s.SetUserPassword(std::string("u\0v", 3));
    s.SetUserPermissions({});
    EXPECT_TRUE(s.Enabled());
    EXPECT_EQ(s.Level(), L::el40bit);
    EXPECT_EQ(s.OwnerPassword(), longPassword);
    EXPECT_EQ(s.UserPassword(), std::string("u\0v", 3));
    EXPECT_EQ(s.UserPermissions(), TqxUserPermissions());
    EXPECT_NE(s.UserPermissions(), TqxUserPermissions::Full());
}

TEST(EncryptionSettings, LockedSettingsRefuseEveryWriterEvenWithTheSameValue) {
    TqxPDFEncryptionSettings s;
    s.SetEnabled(true);
    s.SetOwnerPassword("secret owner");
    s.SetUserPassword("user");
    s.SetUserPermissions({P::AllowPrint});
    s.Lock();
    const std::function<void()> writers[] = {
        [&] { s.SetEnabled(true); },
        [&] { s.SetLevel(L::el128bit); },
        [&] { s.SetOwnerPassword("secret owner"); },
        [&] { s.SetUserPassword("other"); },
        [&] { s.SetUserPermissions(TqxUserPermissions::Full()); },
    };
    // Each writer must fail, including those given the value already stored.
    for (const auto& write : writers) test::ExpectFailure(write, "User cannot change encryption settings");
    EXPECT_FALSE(s.CanChange());
    EXPECT_TRUE(s.Enabled());
    EXPECT_EQ(s.Level(), L::el128bit);
    EXPECT_EQ(s.UserPassword(), "user");
    EXPECT_EQ(s.UserPermissions(), TqxUserPermissions({P::AllowPrint}));
    // The owner password is still stored, as the next test shows, but reads as empty while locked.
    EXPECT_EQ(s.OwnerPassword(), "");  // hidden while locked
}

TEST(EncryptionSettings, LockedSettingsStillEncryptWithTheStoredOwnerPassword) {
    TqxPDFEncryptionSettings unlocked;
    unlocked.SetOwnerPassword("generated owner");
    unlocked.SetUserPassword("user");
    // The copy is made before Lock, so the unlocked original keeps a readable owner password.
    TqxPDFEncryptionSettings locked = unlocked;
    locked.Lock();
    TqxPDFEncryptionSettings withoutOwner = unlocked;
    withoutOwner.SetOwnerPassword("");

    const auto ownerKey = [](const TqxPDFEncryptionSettings& s) {
        return TqxPDFEncryption("Output1.pdf", s, "").GetOwnerKey();
    };
    // Equal /O values show the locked copy still encrypts with "generated owner". The difference
    // from withoutOwner shows the hidden value is not empty inside.
    EXPECT_EQ(ownerKey(locked), ownerKey(unlocked));
    EXPECT_NE(ownerKey(locked), ownerKey(withoutOwner));
}

}  // namespace
}  // namespace qx
