// The AES-256 handler (revisions 5 and 6): the password hash, the entries a
// new file gets, and the password checks of the reading side.
#include <algorithm>
#include <cstring>
#include <string>

#include <nettle/sha2.h>

#include "qxAES.h"
#include "qxPDFCrypt.h"
#include "qxPDFCrypt_Steps.h"
#include "qxRandom.h"

namespace qx {

namespace qxPDFCrypt_Steps {

namespace {

// Passwords longer than this count with their first 127 bytes only, so a 200-byte password hashes
// like its first 127.
constexpr std::size_t kMaxPasswordBytes = 127;
constexpr std::size_t kSaltBytes = 8;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kKeyEntryBytes = 48;  // hash, validation salt, key salt

// Returns a digest of bits / 8 bytes. 256 selects SHA-256, 384 selects SHA-384, and any other
// value selects SHA-512; SHA-384 and SHA-512 share the 512-bit context.
std::string Sha2(std::size_t bits, std::string_view data) {
    std::string digest(bits / 8, '\0');
    auto* out = reinterpret_cast<uint8_t*>(digest.data());
    const auto* in = reinterpret_cast<const uint8_t*>(data.data());
    if (bits == 256) {
        sha256_ctx ctx;
        sha256_init(&ctx);
        sha256_update(&ctx, data.size(), in);
        sha256_digest(&ctx, digest.size(), out);
    } else {
        sha512_ctx ctx;
        bits == 384 ? sha384_init(&ctx) : sha512_init(&ctx);
        sha512_update(&ctx, data.size(), in);
        bits == 384 ? sha384_digest(&ctx, digest.size(), out) : sha512_digest(&ctx, digest.size(), out);
    }
    return digest;
}

}  // namespace

TqxBytes32 HashAES256Password(std::string_view password, std::string_view salt, std::string_view userKey,
                              int revision) {
    password = password.substr(0, std::min(password.size(), kMaxPasswordBytes));
    // Gives the revision-5 hash and the starting K of revision 6: SHA-256 of password, salt and
    // userKey joined in that order, 32 bytes long.
    std::string k = Sha2(256, std::string(password).append(salt).append(userKey));
    if (revision >= 6) {
        // E starts empty. The loop reads e.back() only once round reaches 64, by which point at
        // least one round has filled E. Example: if the last byte of E after the 64th round is 40,
        // then 40 > 64 - 32 asks for another round. The loop stops at the first later test where
        // that byte is at most round - 32.
        std::string e;
        // At least 64 rounds; then on until the last byte of E is at most the
        // number of rounds done minus 32.
        for (int round = 0; round < 64 || static_cast<uint8_t>(e.back()) > round - 32; ++round) {
            std::string block = std::string(password).append(k).append(userKey);
            e.clear();
            // Sixty-four copies make E's length a multiple of 16 whatever the block's size, as
            // whole-block CBC needs; K alone may be 32, 48 or 64 bytes.
            e.reserve(block.size() * 64);
            for (int i = 0; i < 64; ++i) e += block;
            const auto* key = reinterpret_cast<const uint8_t*>(k.data());
            // AES-128 in CBC, in place: the key is K's first 16 bytes and the iv is its next 16.
            AESEncryptCBCBlocks(key, 16, key + 16, e.data(), e.size());
            // The first 16 bytes of E as a number modulo 3 equal their sum modulo 3.
            unsigned sum = 0;
            for (int i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[i]);
            static constexpr std::size_t kNextBits[] = {256, 384, 512};
            // Example: a sum of 1000 leaves 1 modulo 3, so the next K is the SHA-384 of E.
            k = Sha2(kNextBits[sum % 3], e);
        }
    }
    TqxBytes32 hash;
    // Only the first 32 bytes of the last K form the hash, whichever SHA-2 made it.
    std::copy_n(k.begin(), hash.size(), hash.begin());
    return hash;
}

}  // namespace qxPDFCrypt_Steps

using namespace qxPDFCrypt_Steps;

namespace {

std::string_view Part(const std::string& entry, std::size_t from, std::size_t length) {
    return std::string_view(entry).substr(from, length);
}

bool HashMatches(const TqxBytes32& hash, const std::string& entry) {
    // Compares only the first 32 bytes of entry, so entry must hold at least 32. SetAES256Entries
    // trims /U and /O to exactly 48.
    return std::memcmp(hash.data(), entry.data(), hash.size()) == 0;
}

// The 16 bytes of /Perms before encryption: /P, four 0xFF, 'T' or 'F' for
// /EncryptMetadata, "adb", then four bytes of anything.
void PlainPerms(uint32_t p, bool encryptMetadata, uint8_t block[16]) {
    // Writes /P in little-endian order: 0xFFFFF0C4 gives C4 F0 FF FF. Bytes 12 to 15 are left as
    // the caller had them.
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(p >> (8 * i));
    std::memset(block + 4, 0xFF, 4);
    block[8] = encryptMetadata ? 'T' : 'F';
    std::memcpy(block + 9, "adb", 3);
}

}  // namespace

// Draws a random file key and four random 8-byte salts. Salts 0 and 2 validate the user and owner
// password; salts 1 and 3 make the intermediate keys that wrap the file key into /UE and /OE. /U
// and /O are each a 32-byte hash followed by their two salts, 48 bytes in all.
void TqxPDFEncryption::ComputeAES256Entries() {
    constexpr int kRevision = 6;
    SystemRandomBytes(aes256Key_.data(), aes256Key_.size());
    uint8_t salts[4 * kSaltBytes];
    SystemRandomBytes(salts, sizeof salts);
    const auto salt = [&salts](int n) { return std::string_view(reinterpret_cast<char*>(salts) + n * kSaltBytes, kSaltBytes); };

    // The key wrapped with an intermediate key: AES-256, zero iv, no padding.
    const auto wrapKey = [this](const TqxBytes32& intermediate) {
        std::string wrapped(aes256Key_.begin(), aes256Key_.end());
        const uint8_t zeroIv[kAESBlockSize] = {};
        AESEncryptCBCBlocks(intermediate.data(), intermediate.size(), zeroIv, wrapped.data(), wrapped.size());
        return wrapped;
    };

    const TqxBytes32 userHash = HashAES256Password(userPassword_, salt(0), {}, kRevision);
    aes256_.U.assign(userHash.begin(), userHash.end());
    aes256_.U.append(salt(0)).append(salt(1));
    aes256_.UE = wrapKey(HashAES256Password(userPassword_, salt(1), {}, kRevision));

    const std::string& owner = ownerPassword_.empty() ? userPassword_ : ownerPassword_;
    // Runs only after /U is complete, because the owner hashes take all 48 bytes of /U as userKey.
    // With no owner password, the user password stands in.
    const TqxBytes32 ownerHash = HashAES256Password(owner, salt(2), aes256_.U, kRevision);
    aes256_.O.assign(ownerHash.begin(), ownerHash.end());
    aes256_.O.append(salt(2)).append(salt(3));
    aes256_.OE = wrapKey(HashAES256Password(owner, salt(3), aes256_.U, kRevision));

    uint8_t perms[kAESBlockSize];
    PlainPerms(static_cast<uint32_t>(GetPermissionValue()), true, perms);
    // PlainPerms leaves bytes 12 to 15 unset; they get random bytes before the block is encrypted
    // with the file key.
    SystemRandomBytes(perms + 12, 4);
    AES256EncryptBlock(aes256Key_.data(), perms);
    aes256_.Perms.assign(reinterpret_cast<char*>(perms), sizeof perms);
}

void TqxPDFDecrypt::SetAES256Entries(TqxAES256Entries entries) {
    // Short entries are rejected, with /O checked first. Longer ones are cut to exact sizes below,
    // so the fixed offsets and lengths used by the password checks and PermsMatch stay inside the
    // strings.
    if (entries.O.size() < kKeyEntryBytes) throw Exception("Invalid Owner Key.");
    if (entries.U.size() < kKeyEntryBytes) throw Exception("Invalid User Key.");
    if (entries.OE.size() < kHashBytes) throw Exception("Invalid owner encryption key (/OE).");
    if (entries.UE.size() < kHashBytes) throw Exception("Invalid user encryption key (/UE).");
    if (entries.Perms.size() < kAESBlockSize) throw Exception("Invalid encrypted permissions (/Perms).");
    entries.O.resize(kKeyEntryBytes);
    entries.U.resize(kKeyEntryBytes);
    entries.OE.resize(kHashBytes);
    entries.UE.resize(kHashBytes);
    entries.Perms.resize(kAESBlockSize);
    aes256_ = std::move(entries);
}

namespace {

// The file key unwrapped from /UE or /OE with the intermediate key.
TqxBytes32 UnwrapKey(const TqxBytes32& intermediate, const std::string& wrapped) {
    TqxBytes32 key;
    std::copy_n(wrapped.begin(), key.size(), key.begin());
    const uint8_t zeroIv[kAESBlockSize] = {};
    AESDecryptCBCBlocks(intermediate.data(), intermediate.size(), zeroIv, key.data(), key.size());
    return key;
}

}  // namespace

bool TqxPDFDecrypt::CheckAES256User(std::string_view password) {
    const std::string& u = aes256_.U;
    // Bytes 32..39 of /U are the validation salt; the password's hash with that salt must equal
    // the first 32 bytes of /U. On a mismatch, aes256Key_ and keyFound_ stay as they were.
    if (!HashMatches(HashAES256Password(password, Part(u, 32, kSaltBytes), {}, revision_), u)) return false;
    // The key salt at bytes 40..47 yields the intermediate key that unwraps /UE. Revision 5 files
    // skip the strengthening rounds.
    aes256Key_ = UnwrapKey(HashAES256Password(password, Part(u, 40, kSaltBytes), {}, revision_), aes256_.UE);
    keyFound_ = true;
    return true;
}

bool TqxPDFDecrypt::CheckAES256Owner(std::string_view password) {
    const std::string& o = aes256_.O;
    const std::string_view u = aes256_.U;
    // Works like the user check but on /O, with all 48 bytes of /U as userKey.
    if (!HashMatches(HashAES256Password(password, Part(o, 32, kSaltBytes), u, revision_), o)) return false;
    aes256Key_ = UnwrapKey(HashAES256Password(password, Part(o, 40, kSaltBytes), u, revision_), aes256_.OE);
    keyFound_ = true;
    return true;
}

bool TqxPDFDecrypt::PermsMatch() const {
    if (level_ != TqxPDFEncryptionLevel::elAES256 || !keyFound_) return true;
    uint8_t block[kAESBlockSize];
    std::memcpy(block, aes256_.Perms.data(), sizeof block);
    AES256DecryptBlock(aes256Key_.data(), block);
    uint8_t expected[kAESBlockSize];
    PlainPerms(permissionValue_, encryptMetadata_, expected);
    // Only /P in bytes 0..3 and "adb" in bytes 9..11 are compared; bytes 4..8 and the random tail
    // are not.
    return std::memcmp(block, expected, 4) == 0 && std::memcmp(block + 9, expected + 9, 3) == 0;
}

}  // namespace qx
