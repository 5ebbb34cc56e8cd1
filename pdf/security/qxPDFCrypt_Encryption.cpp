// The writing side: file identifier, /O, /U, /P and the file key of a
// document about to be saved, and encryption of its strings and streams.
// RC4 keeps the length of the data; AES-256 puts a fresh initialization
// vector in front and pads the data to whole blocks.
#include <algorithm>
#include <utility>

#include "qxAES.h"
#include "qxPDFCrypt.h"
#include "qxPDFCrypt_Steps.h"
#include "qxRC4.h"
#include "qxRandom.h"

namespace qx {

using namespace qxPDFCrypt_Steps;
using P = TqxUserPermissionsType;

// level_ is set first because KeyLength reads it. The file ID comes before ComputeKeys, whose file
// key hashes it. Only the AES-256 level gets an IV source.
TqxPDFEncryption::TqxPDFEncryption(std::string_view firstIdSeed, const TqxPDFEncryptionSettings& settings,
                                   std::string_view secondIdSeed)
    : ownerPassword_(settings.ownerPassword_), userPassword_(settings.userPassword_) {
    level_ = settings.Level();
    permissions_ = settings.UserPermissions();
    ComputeFileId(firstIdSeed, secondIdSeed);
    if (level_ == TqxPDFEncryptionLevel::elAES256) {
        ivSource_ = std::make_unique<TqxIVSource>();
        ComputeAES256Entries();
    } else {
        ComputeKeys();
    }
}

TqxPDFEncryption::~TqxPDFEncryption() = default;

std::string TqxPDFEncryption::FileKey() const {
    if (level_ == TqxPDFEncryptionLevel::elAES256) return std::string(aes256Key_.begin(), aes256Key_.end());
    return std::string(fileKey_.begin(), fileKey_.begin() + KeyLength());
}

std::size_t TqxPDFEncryption::EncryptedSize(std::size_t length) const {
    return level_ == TqxPDFEncryptionLevel::elAES256 ? AESEncryptedSize(length) : length;
}

void TqxPDFEncryption::EncryptTo(const void* source, void* destination, std::size_t length, int32_t objectNumber,
                                 int32_t generation) const {
    // Levels other than AES-256 always use per-object RC4 here.
    if (level_ != TqxPDFEncryptionLevel::elAES256) {
        CryptObjectData(fileKey_, objectNumber, generation, source, destination, length);
        return;
    }
    uint8_t iv[kAESBlockSize];
    // Every call draws a new iv, so equal data encrypts to different bytes.
    ivSource_->Next(iv);
    AESEncryptCBC(aes256Key_.data(), aes256Key_.size(), iv, source, length, destination);
}

int32_t TqxPDFEncryption::GetPermissionValue() const {
    const bool revision3 = KeyLength() > 5;
    // Starts from a base value with the reserved bits set. Revision 3 clears 256..2048 so that
    // their flags decide them; at 40 bits they stay set. Example: 128-bit with print and copy
    // gives 0xFFFFF0C0 | 4 | 16 = 0xFFFFF0D4.
    uint32_t value = revision3 ? 0xFFFFF0C0u : 0xFFFFFFC0u;
    struct Flag { P permission; uint32_t bit; bool revision3Only; };
    static constexpr Flag kFlags[] = {
        {P::AllowPrint, 4, false},           {P::AllowModify, 8, false},
        {P::AllowCopy, 16, false},           {P::AllowAnnotation, 32, false},
        {P::AllowFormFill, 256, true},       {P::AllowAccessibility, 512, true},
        {P::AllowDocAssembly, 1024, true},
    };
    for (const Flag& flag : kFlags)
        if (permissions_.Contains(flag.permission) && (revision3 || !flag.revision3Only)) value |= flag.bit;
    // High-resolution printing means nothing without printing itself.
    if (revision3 && permissions_.Contains(P::AllowHighResPrint) && permissions_.Contains(P::AllowPrint))
        value |= 2048;
    return static_cast<int32_t>(value);
}

std::string TqxPDFEncryption::EncryptData(std::string data, int32_t objectNumber, int32_t generation) const {
    const std::size_t length = data.size();
    // The buffer grows to the encrypted size first, while the call gets the plain length.
    data.resize(EncryptedSize(length));
    EncryptInPlace(data.data(), length, objectNumber, generation);
    return data;
}

void TqxPDFEncryption::ComputeFileId(std::string_view firstSeed, std::string_view secondSeed) {
    // The ID is the 16-byte MD5 of both seeds, one after the other.
    const TqxMD5Digest digest = TqxMD5().Update(firstSeed).Update(secondSeed).Final();
    fileId_.assign(digest.begin(), digest.end());
}

void TqxPDFEncryption::ComputeKeys() {
    paddedOwnerPassword_ = PadPassword(ownerPassword_.empty() ? userPassword_ : ownerPassword_);
    paddedUserPassword_ = PadPassword(userPassword_);
    // /O comes first because the file key hashes it, and /U comes last because it is encrypted
    // with the file key. With no owner password, /O is made from the user password.
    ComputeOwnerKey();

    const auto p = static_cast<uint32_t>(GetPermissionValue());
    const uint8_t permissionBytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                        static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)};
    TqxMD5Digest digest = TqxMD5()
                              .Update(paddedUserPassword_)
                              .Update(ownerKey_)
                              .Update(permissionBytes, 4)
                              .Update(fileId_.data(), fileId_.size())
                              .Final();
    // 128-bit keys are rehashed 50 times; then the first KeyLength bytes form the key and the rest
    // are zero.
    if (KeyLength() > 5) digest = RehashFiftyTimes(digest);
    fileKey_ = {};
    std::copy_n(digest.begin(), KeyLength(), fileKey_.begin());
    ComputeUserKey();
}

void TqxPDFEncryption::ComputeOwnerKey() {
    TqxMD5Digest digest = TqxMD5().Update(paddedOwnerPassword_).Final();
    // /O is the padded user password encrypted under a key from the MD5 of the padded owner
    // password; CheckOwnerPassword reverses this.
    ownerKey_ = paddedUserPassword_;
    if (KeyLength() > 5) {
        RC4TwentyRounds(RehashFiftyTimes(digest), ownerKey_.data(), ownerKey_.size(), TRoundOrder::Ascending);
    } else {
        RC4Crypt(digest.data(), 5, ownerKey_.data(), ownerKey_.size());
    }
}

void TqxPDFEncryption::ComputeUserKey() {
    if (KeyLength() > 5) {
        // Revision 3: sixteen encrypted bytes of MD5(padding + /ID), then sixteen zeros.
        const TqxMD5Digest digest =
            TqxMD5().Update(kPasswordPadding).Update(fileId_.data(), fileId_.size()).Final();
        userKey_ = {};
        std::copy(digest.begin(), digest.end(), userKey_.begin());
        // Only the 16 digest bytes are encrypted; the zeros after them stay as they are.
        RC4TwentyRounds(fileKey_, userKey_.data(), digest.size(), TRoundOrder::Ascending);
    } else {
        userKey_ = kPasswordPadding;
        // The 40-bit /U is the padding encrypted whole with the 5-byte file key.
        RC4Crypt(fileKey_.data(), 5, userKey_.data(), userKey_.size());
    }
}

}  // namespace qx
