// The standard security handler of PDF: the encryption settings of a
// document, the writing side that computes /ID, /O, /U, /P and the file key
// (revisions 2 and 3 with RC4, revision 6 with AES-256), and the reading side
// that checks passwords against a file's values (revisions 2 to 6) and
// decrypts its strings and streams (RC4, AES-128, AES-256).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "Stream.h"
#include "qxHexText.h"

namespace qx {

// el40bit and el128bit are RC4 (revisions 2 and 3); elAES256 is AES with a
// 256-bit key (revision 6).
enum class TqxPDFEncryptionLevel : uint8_t { el40bit, el128bit, elAES256 };

// How one kind of data (strings, streams) of a file is encrypted: not at all
// (the /Identity crypt filter), RC4, AES-128 (/AESV2) or AES-256 (/AESV3).
enum class TqxCryptMethod : uint8_t { Identity, RC4, AESV2, AESV3 };

enum class TqxUserPermissionsType : uint8_t {
    AllowCopy,
    AllowModify,
    AllowPrint,
    AllowAnnotation,
    AllowFormFill,
    AllowAccessibility,
    AllowDocAssembly,
    AllowHighResPrint,
};

// A set of permissions in one byte: bit n stands for the permission of ordinal n.
class TqxUserPermissions {
public:
    constexpr TqxUserPermissions() = default;
    constexpr TqxUserPermissions(std::initializer_list<TqxUserPermissionsType> items) {
        for (auto item : items) Include(item);
    }
    static constexpr TqxUserPermissions FromBits(uint8_t bits) {
        TqxUserPermissions set;
        set.bits_ = bits;
        return set;
    }
    static constexpr TqxUserPermissions Full() { return FromBits(0xFF); }

    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool Contains(TqxUserPermissionsType item) const { return (bits_ & Bit(item)) != 0; }
    constexpr void Include(TqxUserPermissionsType item) { bits_ |= Bit(item); }
    constexpr void Exclude(TqxUserPermissionsType item) { bits_ &= static_cast<uint8_t>(~Bit(item)); }
    friend constexpr bool operator==(TqxUserPermissions, TqxUserPermissions) = default;

private:
    static constexpr uint8_t Bit(TqxUserPermissionsType item) {
        return static_cast<uint8_t>(1u << static_cast<unsigned>(item));
    }
    uint8_t bits_ = 0;
};
static_assert(sizeof(TqxUserPermissions) == 1);

// Whether and how a document is encrypted when saved. Once locked (a file
// opened with its user password only) every writer raises and the owner
// password reads empty; the writing side still encrypts with the stored one.
class TqxPDFEncryptionSettings {
public:
    bool CanChange() const { return canChange_; }
    // CanChange becomes False for good; nothing unlocks the settings again.
    void Lock() { canChange_ = false; }

    bool Enabled() const { return enabled_; }
    TqxPDFEncryptionLevel Level() const { return level_; }
    std::string OwnerPassword() const { return canChange_ ? ownerPassword_ : std::string(); }
    const std::string& UserPassword() const { return userPassword_; }
    TqxUserPermissions UserPermissions() const { return userPermissions_; }

    // Each writer raises Exception "User cannot change encryption settings"
    // while the settings are locked, and then changes nothing.
    void SetEnabled(bool value);
    void SetLevel(TqxPDFEncryptionLevel value);
    void SetOwnerPassword(std::string value);
    void SetUserPassword(std::string value);
    void SetUserPermissions(TqxUserPermissions value);

private:
    friend class TqxPDFEncryption;  // reads the stored owner password even while locked
    void CheckCanChange() const;

    bool canChange_ = true;
    bool enabled_ = false;
    TqxPDFEncryptionLevel level_ = TqxPDFEncryptionLevel::el128bit;
    std::string ownerPassword_;
    std::string userPassword_;
    TqxUserPermissions userPermissions_ = TqxUserPermissions::Full();
};

using TqxBytes4 = std::array<uint8_t, 4>;
using TqxBytes16 = std::array<uint8_t, 16>;
using TqxBytes32 = std::array<uint8_t, 32>;

// The entries of the AES-256 handler (revisions 5 and 6): /O and /U of 48
// bytes (hash, validation salt, key salt), the file key wrapped for the owner
// (/OE) and the user (/UE), and the permissions encrypted with it (/Perms).
struct TqxAES256Entries {
    std::string O, U, OE, UE, Perms;
};

class TqxIVSource;

// What the writing and the reading side share: the level, the file's
// identifier and key values, the permission set and the per-object key.
class TqxBasePDFCrypt {
public:
    TqxPDFEncryptionLevel Level() const { return level_; }
    void SetLevel(TqxPDFEncryptionLevel level) { level_ = level; }
    TqxUserPermissions Permissions() const { return permissions_; }

    std::string GetFileId() const { return std::string(fileId_.begin(), fileId_.end()); }
    // /O and /U: 32 bytes, 48 at elAES256.
    std::string GetOwnerKey() const;
    std::string GetUserKey() const;
    // /OE, /UE and /Perms of elAES256.
    const TqxAES256Entries& AES256Entries() const { return aes256_; }

    // The first 32 bytes of the password, completed by the standard padding string.
    static TqxBytes32 PadPassword(std::string_view password);

protected:
    // Bytes of the file key: 5 at el40bit, 16 at el128bit, 32 at elAES256.
    std::size_t KeyLength() const;
    // MD5 of the first KeyLength bytes of fileKey, three bytes of the object
    // number and two of the generation, and for AES-128 the salt "sAlT".
    std::array<uint8_t, 16> ObjectKey(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                                      bool forAES) const;
    // RC4 in place with the first min(KeyLength + 5, 16) bytes of ObjectKey.
    void CryptObjectData(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                         void* data, std::size_t length) const;
    // The same from source into destination (see RC4Crypt for overlapping).
    void CryptObjectData(const TqxBytes16& fileKey, int32_t objectNumber, int32_t generation,
                         const void* source, void* destination, std::size_t length) const;

    TqxPDFEncryptionLevel level_ = TqxPDFEncryptionLevel::el128bit;
    TqxByteArray fileId_;
    TqxBytes32 ownerKey_{};
    TqxBytes32 userKey_{};
    TqxBytes16 fileKey_{};
    TqxUserPermissions permissions_ = TqxUserPermissions::Full();
    // elAES256: the entries and the 32-byte file key.
    TqxAES256Entries aes256_;
    TqxBytes32 aes256Key_{};
};

// The writing side: every value is computed at construction and never changes.
class TqxPDFEncryption : public TqxBasePDFCrypt {
public:
    // The file identifier is MD5(firstIdSeed + secondIdSeed); level, passwords
    // and permissions are copied from the settings. At elAES256 the file key,
    // the salts and every initialization vector come from the system's
    // random source.
    TqxPDFEncryption(std::string_view firstIdSeed, const TqxPDFEncryptionSettings& settings,
                     std::string_view secondIdSeed);
    ~TqxPDFEncryption();

    // The /P value of the permission set at this level.
    int32_t GetPermissionValue() const;
    // The KeyLength bytes of the file encryption key.
    std::string FileKey() const;

    // The bytes that length bytes of data take once encrypted: as many with
    // RC4, the initialization vector and the padding more with AES.
    std::size_t EncryptedSize(std::size_t length) const;
    // The data encrypted for one object; pass the bytes by move to avoid a copy.
    std::string EncryptData(std::string data, int32_t objectNumber, int32_t generation) const;
    // Encrypts the first length bytes of buffer, which holds EncryptedSize(length).
    void EncryptInPlace(void* buffer, std::size_t length, int32_t objectNumber, int32_t generation) const {
        EncryptTo(buffer, buffer, length, objectNumber, generation);
    }
    // Encrypts length bytes of source into the EncryptedSize(length) bytes of
    // destination, which is source itself or does not overlap it; the writer
    // encrypts stored data straight into its output. Safe on several threads.
    void EncryptTo(const void* source, void* destination, std::size_t length, int32_t objectNumber,
                   int32_t generation) const;

private:
    void ComputeFileId(std::string_view firstSeed, std::string_view secondSeed);
    void ComputeKeys();
    void ComputeOwnerKey();
    void ComputeUserKey();
    void ComputeAES256Entries();

    std::string ownerPassword_;
    std::string userPassword_;
    TqxBytes32 paddedOwnerPassword_{};
    TqxBytes32 paddedUserPassword_{};
    std::unique_ptr<TqxIVSource> ivSource_;  // elAES256 only
};

// The reading side: fed with a file's /ID, /O, /U, /P, revision, methods and
// level, it checks passwords and, once one is accepted, decrypts strings and
// streams.
class TqxPDFDecrypt : public TqxBasePDFCrypt {
public:
    // The first /ID string without its delimiters: hexadecimal digits, or raw
    // bytes. Anything that does not give 16 bytes raises "Invalid FileId.".
    void SetFileId(std::string_view text);
    // The /O and /U string tokens with their delimiters, "<hex>" or "(bytes)".
    // Empty tokens raise "Invalid Owner Key." and "Invalid User Key.".
    void SetOwnerKey(std::string_view token);
    void SetUserKey(std::string_view token);
    // The /P number, as signed or as unsigned 32-bit value.
    void SetPermissionValue(int64_t value);
    const TqxBytes4& PermissionBytes() const { return permissionBytes_; }

    // /R: 2 and 3 as their level says, 4 like 3 with crypt filters, 5 and 6
    // the AES-256 handler (level elAES256).
    int Revision() const { return revision_; }
    void SetRevision(int revision) { revision_ = revision; }
    // How strings and streams are encrypted; RC4 for both unless set.
    TqxCryptMethod StringMethod() const { return stringMethod_; }
    TqxCryptMethod StreamMethod() const { return streamMethod_; }
    void SetCryptMethods(TqxCryptMethod strings, TqxCryptMethod streams);
    // /EncryptMetadata false: revision 4 adds four 0xFF bytes to the key hash.
    bool EncryptMetadata() const { return encryptMetadata_; }
    void SetEncryptMetadata(bool value) { encryptMetadata_ = value; }
    // The entries of revisions 5 and 6, as bytes. /O and /U shorter than 48
    // bytes raise "Invalid Owner Key." and "Invalid User Key.", /OE, /UE
    // shorter than 32 and /Perms shorter than 16 their own message.
    void SetAES256Entries(TqxAES256Entries entries);

    // Accepts the password when it opens the file as user; the decryption key is then set.
    bool CheckUserPassword(std::string_view password);
    // Accepts the password when it opens the file as owner; userPassword
    // receives the user password recovered from /O in either case (revisions
    // 5 and 6 cannot recover it: it stays empty).
    bool CheckOwnerPassword(std::string_view password, std::string& userPassword);
    // Revisions 5 and 6, once a password is accepted: /Perms decrypts to /P
    // and the "adb" marker. Always true before.
    bool PermsMatch() const;
    // Narrows Permissions to what /P grants.
    void RestrictPermissions();

    bool IsOwner() const { return isOwner_; }
    void SetIsOwner(bool value) { isOwner_ = value; }
    // The KeyLength bytes of the key found by the last accepted password check.
    std::string DecryptionKey() const;

    // The data of one string decrypted; pass the bytes by move to avoid a copy.
    std::string DecryptString(std::string data, int32_t objectNumber, int32_t generation) const;
    // Decrypts the length bytes of a string in place and returns the length
    // of the plain text, which AES makes shorter. A string that AES cannot
    // decrypt (wrong length or padding) is kept as it is: the /Contents of a
    // signature is stored in clear in an encrypted file.
    std::size_t DecryptInPlace(void* data, std::size_t length, int32_t objectNumber, int32_t generation) const;
    // Replaces the stream's content by its decryption (the stream method, or
    // the one given) and rewinds it. AES data of a wrong length or padding
    // raises EAESDecryptError.
    void DecryptStream(TMemoryStream& stream, int32_t objectNumber, int32_t generation) const {
        DecryptStream(stream, objectNumber, generation, streamMethod_);
    }
    void DecryptStream(TMemoryStream& stream, int32_t objectNumber, int32_t generation, TqxCryptMethod method) const;

private:
    // The file key that a (padded) password gives, and whether /U confirms it.
    bool UserKeyMatches(const TqxBytes32& paddedPassword, TqxBytes16& key) const;
    bool CheckAES256User(std::string_view password);
    bool CheckAES256Owner(std::string_view password);
    std::size_t DecryptWith(TqxCryptMethod method, void* data, std::size_t length, int32_t objectNumber,
                            int32_t generation) const;

    TqxBytes4 permissionBytes_{};
    uint32_t permissionValue_ = 0;  // the low 32 bits of /P, as /Perms holds them
    bool isOwner_ = false;
    TqxBytes16 decryptionKey_{};
    int revision_ = 3;
    TqxCryptMethod stringMethod_ = TqxCryptMethod::RC4;
    TqxCryptMethod streamMethod_ = TqxCryptMethod::RC4;
    bool encryptMetadata_ = true;
    bool keyFound_ = false;
};

}  // namespace qx
