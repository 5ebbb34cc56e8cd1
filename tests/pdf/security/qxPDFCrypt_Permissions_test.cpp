/*
 * Checks the /P value that TqxPDFEncryption computes from a permission set at each level, and how
 * TqxPDFDecrypt reads it back. PermissionValue builds settings and returns the encryptor's /P. The
 * first test pins exact numbers. The second writes all 256 sets and restores them through
 * SetPermissionValue and then RestrictPermissions. The third shows which four bytes a stored /P
 * value becomes.
 */
#include <gtest/gtest.h>

#include "qxPDFCrypt.h"

namespace qx {
namespace {

using L = TqxPDFEncryptionLevel;
using P = TqxUserPermissionsType;

int32_t PermissionValue(L level, TqxUserPermissions permissions) {
    TqxPDFEncryptionSettings s;
    s.SetLevel(level);
    s.SetUserPermissions(permissions);
    return TqxPDFEncryption("Output1.pdf", s, "").GetPermissionValue();
}

// An empty set gives -3904 at 128 bits and -64 at 40 bits. Each granted permission ORs in its bit.
// Granting all eight adds 3900 at 128 bits, and -3904 | 3900 is -4.
TEST(PermissionValue, EmptyFullAndPartialSetsAtBothLevels) {
    struct Case { L level; TqxUserPermissions set; int32_t p; };
    const Case cases[] = {
        {L::el128bit, {}, -3904},
        {L::el40bit, {}, -64},
        {L::el128bit, TqxUserPermissions::Full(), -4},
        {L::el40bit, TqxUserPermissions::Full(), -4},
        {L::el128bit, {P::AllowPrint}, -3904 | 4},
        {L::el128bit, {P::AllowCopy, P::AllowAnnotation}, -3904 | 16 | 32},
        {L::el40bit, {P::AllowModify, P::AllowCopy}, -64 | 8 | 16},
        {L::el128bit, {P::AllowFormFill, P::AllowAccessibility, P::AllowDocAssembly}, -3904 | 256 | 512 | 1024},
        // High-resolution printing counts only together with printing.
        {L::el128bit, {P::AllowHighResPrint}, -3904},
        {L::el128bit, {P::AllowHighResPrint, P::AllowPrint}, -3904 | 2048 | 4},
        // At 40 bits the last four permissions never show in /P.
        {L::el40bit, {P::AllowPrint, P::AllowFormFill, P::AllowAccessibility, P::AllowDocAssembly,
                      P::AllowHighResPrint}, -64 | 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PermissionValue(c.level, c.set), c.p) << "set " << int(c.set.Bits()) << " level " << int(c.level);
}

// Some bits cannot come back as written. At 40 bits the high four bits of the byte come back set,
// as bits | 0xF0. At 128 bits, high-resolution printing without printing is not written, so it
// comes back excluded.
TEST(PermissionValue, ReadingBackAnyWrittenSetRestoresIt) {
    for (unsigned bits = 0; bits < 256; ++bits) {
        const auto set = TqxUserPermissions::FromBits(static_cast<uint8_t>(bits));
        for (L level : {L::el40bit, L::el128bit}) {
            TqxPDFDecrypt d;
            d.SetLevel(level);
            d.SetPermissionValue(PermissionValue(level, set));
            // Turns the stored /P into the permission set read back below.
            d.RestrictPermissions();
            TqxUserPermissions expected = set;
            if (level == L::el40bit) {
                expected = TqxUserPermissions::FromBits(static_cast<uint8_t>(bits | 0xF0));
            } else if (!set.Contains(P::AllowPrint)) {
                expected.Exclude(P::AllowHighResPrint);
            }
            EXPECT_EQ(d.Permissions().Bits(), expected.Bits()) << "set " << bits << " level " << int(level);
        }
    }
}

// SetPermissionValue takes a 64-bit value, and PermissionBytes gives four bytes, low byte first.
// 4294963392 is 2^32 - 3904 and yields the same bytes as -3904. In these cases, values from 0 to
// 65535 get 00 00 as the upper bytes. Negative values, and 65536 and above, get FF FF there, as
// with 65536 giving 00 00 FF FF.
TEST(PermissionValue, ReadingSideKeepsTheLowTwoBytesAndTheSign) {
    struct Case { int64_t p; TqxBytes4 bytes; };
    const Case cases[] = {
        {-3904, {0xC0, 0xF0, 0xFF, 0xFF}},
        {4294963392, {0xC0, 0xF0, 0xFF, 0xFF}},  // the unsigned form of -3904
        {61632, {0xC0, 0xF0, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0x00, 0x00}},
        {65536, {0x00, 0x00, 0xFF, 0xFF}},
        {0, {0, 0, 0, 0}},
        {-4, {0xFC, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        TqxPDFDecrypt d;
        d.SetPermissionValue(c.p);
        EXPECT_EQ(d.PermissionBytes(), c.bytes) << c.p;
    }
}

}  // namespace
}  // namespace qx
