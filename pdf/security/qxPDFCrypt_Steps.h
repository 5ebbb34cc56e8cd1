// Steps shared by the writing and the reading side of the standard security
// handler; private to the qxPDFCrypt unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qxMD5.h"
#include "qxPDFCrypt.h"

namespace qx::qxPDFCrypt_Steps {

// The 32-byte string that completes every password to 32 bytes.
extern const TqxBytes32 kPasswordPadding;

// Revision 3 strengthens a digest by hashing it again 50 times.
TqxMD5Digest RehashFiftyTimes(TqxMD5Digest digest);

// Revision 3 runs RC4 twenty times, with the key's bytes XORed with the round
// number 0..19 (encrypting) or 19..0 (decrypting).
enum class TRoundOrder { Ascending, Descending };
void RC4TwentyRounds(const TqxBytes16& key, uint8_t* data, std::size_t length, TRoundOrder order);

}  // namespace qx::qxPDFCrypt_Steps

namespace qx::qxPDFCrypt_Steps {

// The password hash of the AES-256 handler: SHA-256 of password, salt and
// userKey (revision 5), strengthened by at least 64 rounds of AES-128 and
// SHA-256/384/512 (revision 6). The password counts with its first 127
// bytes; userKey is the 48-byte /U for the owner's hashes, empty for the
// user's.
TqxBytes32 HashAES256Password(std::string_view password, std::string_view salt, std::string_view userKey,
                              int revision);

}  // namespace qx::qxPDFCrypt_Steps
