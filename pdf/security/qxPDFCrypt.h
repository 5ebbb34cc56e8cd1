// The standard security handler of PDF (revisions 2 and 3, RC4): the
// encryption settings of a document, the writing side that computes /ID, /O,
// /U, /P and the file key, and the reading side that checks passwords against
// a file's values and decrypts its strings and streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Stream.h"
#include "qxUtils.h"

namespace qx {

enum class TqxPDFEncryptionLevel : uint8_t { el40bit, el128bit };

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

// What the writing and the reading side share: the level, the file's
// identifier and key values, the permission set and the per-object key.
class TqxBasePDFCrypt {
public:
    TqxPDFEncryptionLevel Level() const { return level_; }
    void SetLevel(TqxPDFEncryptionLevel level) { level_ = level; }
    TqxUserPermissions Permissions() const { return permissions_; }

    std::string GetFileId() const { return std::string(fileId_.begin(), fileId_.end()); }
    std::string GetOwnerKey() const { return std::string(ownerKey_.begin(), ownerKey_.end()); }
    std::string GetUserKey() const { return std::string(userKey_.begin(), userKey_.end()); }

    // The first 32 bytes of the password, completed by the standard padding string.
    static TqxBytes32 PadPassword(std::string_view password);

protected:
    // Bytes of the file key: 5 at el40bit, 16 at el128bit.
    std::size_t KeyLength() const;
    // RC4 in place with the key of one object: MD5 of the first KeyLength bytes
    // of fileKey, three bytes of the object number and two of the generation.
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
};

// The writing side: every value is computed at construction and never changes.
class TqxPDFEncryption : public TqxBasePDFCrypt {
public:
    // The file identifier is MD5(firstIdSeed + secondIdSeed); level, passwords
    // and permissions are copied from the settings.
    TqxPDFEncryption(std::string_view firstIdSeed, const TqxPDFEncryptionSettings& settings,
                     std::string_view secondIdSeed);

    // The /P value of the permission set at this level.
    int32_t GetPermissionValue() const;
    // The KeyLength bytes of the file encryption key.
    std::string FileKey() const { return std::string(fileKey_.begin(), fileKey_.begin() + KeyLength()); }

    // The data encrypted for one object; pass the bytes by move to avoid a copy.
    std::string EncryptData(std::string data, int32_t objectNumber, int32_t generation) const;
    void EncryptInPlace(void* data, std::size_t length, int32_t objectNumber, int32_t generation) const {
        CryptObjectData(fileKey_, objectNumber, generation, data, length);
    }
    // Encrypts length bytes of source into destination, which must not
    // overlap it; the writer encrypts stored data straight into its output.
    void EncryptTo(const void* source, void* destination, std::size_t length, int32_t objectNumber,
                   int32_t generation) const {
        CryptObjectData(fileKey_, objectNumber, generation, source, destination, length);
    }

private:
    void ComputeFileId(std::string_view firstSeed, std::string_view secondSeed);
    void ComputeKeys();
    void ComputeOwnerKey();
    void ComputeUserKey();

    std::string ownerPassword_;
    std::string userPassword_;
    TqxBytes32 paddedOwnerPassword_{};
    TqxBytes32 paddedUserPassword_{};
};

// The reading side: fed with a file's /ID, /O, /U, /P and level, it checks
// passwords and, once one is accepted, decrypts strings and streams.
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

    // Accepts the password when it opens the file as user; the decryption key is then set.
    bool CheckUserPassword(std::string_view password);
    // Accepts the password when it opens the file as owner; userPassword
    // receives the user password recovered from /O in either case.
    bool CheckOwnerPassword(std::string_view password, std::string& userPassword);
    // Narrows Permissions to what /P grants.
    void RestrictPermissions();

    bool IsOwner() const { return isOwner_; }
    void SetIsOwner(bool value) { isOwner_ = value; }
    // The KeyLength bytes of the key found by the last accepted password check.
    std::string DecryptionKey() const {
        return std::string(decryptionKey_.begin(), decryptionKey_.begin() + KeyLength());
    }

    // The data of one object decrypted; pass the bytes by move to avoid a copy.
    std::string DecryptString(std::string data, int32_t objectNumber, int32_t generation) const;
    void DecryptInPlace(void* data, std::size_t length, int32_t objectNumber, int32_t generation) const {
        CryptObjectData(decryptionKey_, objectNumber, generation, data, length);
    }
    // Replaces the stream's content by its decryption and rewinds it.
    void DecryptStream(TMemoryStream& stream, int32_t objectNumber, int32_t generation) const;

private:
    // The file key that a (padded) password gives, and whether /U confirms it.
    bool UserKeyMatches(const TqxBytes32& paddedPassword, TqxBytes16& key) const;

    TqxBytes4 permissionBytes_{};
    bool isOwner_ = false;
    TqxBytes16 decryptionKey_{};
};

}  // namespace qx
