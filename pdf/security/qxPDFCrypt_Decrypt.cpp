// The reading side: a file's /ID, /O, /U and /P, the password checks, the
// user password recovered from /O, and decryption of strings and streams
// with RC4 or AES.
#include <algorithm>
#include <utility>

#include "qxAES.h"
#include "qxPDFCrypt.h"
#include "qxPDFCrypt_Steps.h"
#include "qxRC4.h"
#include "qxHexText.h"
#include "qxLiteralStrings.h"

namespace qx {

using namespace qxPDFCrypt_Steps;
using P = TqxUserPermissionsType;

namespace {

// The bytes of an /O or /U token go into the 32-byte field from its first byte on.
void DecodeKeyToken(std::string_view token, TqxBytes32& field, const char* emptyMessage) {
    // An empty token throws; otherwise the first and last characters are taken as delimiters and
    // dropped.
    if (token.empty()) throw Exception(emptyMessage);
    const std::string_view content = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
    if (token.front() == '<' && token.back() == '>') {
        const std::string bytes = HexToBytes(content);
        // At most 32 decoded bytes are copied; a shorter hex string leaves the rest of the field
        // as it was.
        std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
    } else if (content.size() <= field.size()) {
        std::copy(content.begin(), content.end(), field.begin());
    } else {
        // A literal of more than 32 characters is unescaped straight into the 32-byte field.
        UnescapeLiteralStringToBuffer(content, std::span<uint8_t>(field.data(), field.size()));
    }
}

}  // namespace

void TqxPDFDecrypt::SetFileId(std::string_view text) {
    // Angle brackets or more than 31 characters mark the text as hex. Shorter text counts as raw
    // bytes, so 16 raw bytes become 32 hex digits. Anything but exactly 32 hex digits throws.
    const bool isHexText = (!text.empty() && text.front() == '<' && text.back() == '>') || text.size() > 31;
    const std::string hex = isHexText ? std::string(text) : BytesToHex(text);
    if (hex.size() != 32 || !IsHexDigits(hex)) throw Exception("Invalid FileId.");
    fileId_ = HexToByteArray(hex);
}

void TqxPDFDecrypt::SetOwnerKey(std::string_view token) { DecodeKeyToken(token, ownerKey_, "Invalid Owner Key."); }

void TqxPDFDecrypt::SetUserKey(std::string_view token) { DecodeKeyToken(token, userKey_, "Invalid User Key."); }

void TqxPDFDecrypt::SetPermissionValue(int64_t value) {
    // Both the signed and the unsigned 32-bit form of a negative /P give ones above bit 15.
    const uint8_t high = (value < 0 || value > 0xFFFF) ? 0xFF : 0x00;
    // Example: -3904 (0xFFFFF0C0) gives C0 F0 FF FF. The high two bytes are always either all ones
    // or all zeros.
    permissionBytes_ = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), high, high};
    permissionValue_ = static_cast<uint32_t>(value);
}

void TqxPDFDecrypt::SetCryptMethods(TqxCryptMethod strings, TqxCryptMethod streams) {
    stringMethod_ = strings;
    streamMethod_ = streams;
}

// Derives the candidate file key from the padded password, /O, /P and /ID, then decrypts a copy of
// /U with it and checks the result. key is written whether or not it matches.
bool TqxPDFDecrypt::UserKeyMatches(const TqxBytes32& paddedPassword, TqxBytes16& key) const {
    TqxMD5 md5;
    md5.Update(paddedPassword).Update(ownerKey_).Update(permissionBytes_).Update(fileId_.data(), fileId_.size());
    // Revision 4 keeps the key of a file with clear metadata apart.
    static constexpr TqxBytes4 kMetadataInClear = {0xFF, 0xFF, 0xFF, 0xFF};
    if (revision_ >= 4 && !encryptMetadata_) md5.Update(kMetadataInClear);
    TqxMD5Digest digest = md5.Final();
    TqxBytes32 x = userKey_;
    if (level_ == TqxPDFEncryptionLevel::el128bit) {
        key = RehashFiftyTimes(digest);
        // Twenty RC4 rounds in descending order undo the ascending ones the writer applied.
        RC4TwentyRounds(key, x.data(), x.size(), TRoundOrder::Descending);
        // Only the first sixteen bytes of a revision-3 /U carry the check value.
        const TqxMD5Digest expected =
            TqxMD5().Update(kPasswordPadding).Update(fileId_.data(), fileId_.size()).Final();
        return std::equal(expected.begin(), expected.end(), x.begin());
    }
    key = {};
    // At 40 bits the key is the first 5 digest bytes, zero-filled, and all 32 bytes of /U must
    // decrypt to the padding.
    std::copy_n(digest.begin(), 5, key.begin());
    RC4Crypt(key.data(), 5, x.data(), x.size());
    return x == kPasswordPadding;
}

bool TqxPDFDecrypt::CheckUserPassword(std::string_view password) {
    if (level_ == TqxPDFEncryptionLevel::elAES256) return CheckAES256User(password);
    TqxBytes16 key;
    // On a mismatch the previous decryptionKey_ and keyFound_ are kept.
    if (!UserKeyMatches(PadPassword(password), key)) return false;
    decryptionKey_ = key;
    keyFound_ = true;
    return true;
}

// Decrypts /O with a key made from the owner password to recover the padded user password, then
// verifies that as a user password. userPassword is filled even when that check fails.
bool TqxPDFDecrypt::CheckOwnerPassword(std::string_view password, std::string& userPassword) {
    if (level_ == TqxPDFEncryptionLevel::elAES256) {
        // The AES-256 handler stores no way back to the user password.
        userPassword.clear();
        return CheckAES256Owner(password);
    }
    TqxMD5Digest digest = TqxMD5().Update(PadPassword(password)).Final();
    TqxBytes32 x = ownerKey_;  // becomes the padded user password
    if (level_ == TqxPDFEncryptionLevel::el128bit)
        RC4TwentyRounds(RehashFiftyTimes(digest), x.data(), x.size(), TRoundOrder::Descending);
    else
        RC4Crypt(digest.data(), 5, x.data(), x.size());

    const uint8_t paddingStart[2] = {kPasswordPadding[0], kPasswordPadding[1]};
    const auto end = std::search(x.begin(), x.end(), paddingStart, paddingStart + 2);
    // The user password ends where the padding begins: "abc" recovers as "abc" followed by
    // padding, cut at index 3. With no match, all 32 bytes are kept.
    userPassword.assign(x.begin(), end);
    // All 32 bytes are passed, which PadPassword returns unchanged.
    return CheckUserPassword(std::string_view(reinterpret_cast<const char*>(x.data()), x.size()));
}

// Only removes permissions whose /P bit is clear; it never adds any.
void TqxPDFDecrypt::RestrictPermissions() {
    struct Flag { P permission; uint8_t byte; uint8_t bit; };
    static constexpr Flag kBothLevels[] = {
        {P::AllowPrint, 0, 4}, {P::AllowModify, 0, 8}, {P::AllowCopy, 0, 16}, {P::AllowAnnotation, 0, 32}};
    // Byte 1 bits 1, 2, 4 and 8 are the /P values 256, 512, 1024 and 2048, read only above the
    // 40-bit level.
    static constexpr Flag kRevision3Only[] = {
        {P::AllowFormFill, 1, 1}, {P::AllowAccessibility, 1, 2},
        {P::AllowDocAssembly, 1, 4}, {P::AllowHighResPrint, 1, 8}};
    const auto restrict = [this](const Flag& flag) {
        if ((permissionBytes_[flag.byte] & flag.bit) == 0) permissions_.Exclude(flag.permission);
    };
    std::for_each(std::begin(kBothLevels), std::end(kBothLevels), restrict);
    if (level_ != TqxPDFEncryptionLevel::el40bit)
        std::for_each(std::begin(kRevision3Only), std::end(kRevision3Only), restrict);
}

std::string TqxPDFDecrypt::DecryptionKey() const {
    if (level_ == TqxPDFEncryptionLevel::elAES256) return std::string(aes256Key_.begin(), aes256Key_.end());
    return std::string(decryptionKey_.begin(), decryptionKey_.begin() + KeyLength());
}

// Returns the plaintext length: unchanged for Identity and RC4, and the length AESDecryptCBC
// reports for AES. AESV2 uses the salted per-object key, while AESV3 uses the 32-byte file key for
// every object.
std::size_t TqxPDFDecrypt::DecryptWith(TqxCryptMethod method, void* data, std::size_t length, int32_t objectNumber,
                                       int32_t generation) const {
    switch (method) {
        case TqxCryptMethod::Identity:
            return length;
        case TqxCryptMethod::RC4:
            if (level_ == TqxPDFEncryptionLevel::elAES256) throw Exception("RC4 with a 256-bit key is not defined");
            CryptObjectData(decryptionKey_, objectNumber, generation, data, length);
            return length;
        case TqxCryptMethod::AESV2: {
            if (KeyLength() != 16) throw Exception("AES-128 needs a 128-bit file key");
            const TqxMD5Digest key = ObjectKey(decryptionKey_, objectNumber, generation, true);
            return AESDecryptCBC(key.data(), key.size(), data, length);
        }
        case TqxCryptMethod::AESV3:
            if (level_ != TqxPDFEncryptionLevel::elAES256) throw Exception("AES-256 needs a 256-bit file key");
            return AESDecryptCBC(aes256Key_.data(), aes256Key_.size(), data, length);
    }
    // Reached only for a method value outside the listed cases; the data stays as it is.
    return length;
}

std::size_t TqxPDFDecrypt::DecryptInPlace(void* data, std::size_t length, int32_t objectNumber,
                                         int32_t generation) const {
    if (stringMethod_ != TqxCryptMethod::AESV2 && stringMethod_ != TqxCryptMethod::AESV3)
        return DecryptWith(stringMethod_, data, length, objectNumber, generation);
    // Decrypted in a copy, so that a string that does not decrypt keeps its bytes.
    std::string copy(static_cast<const char*>(data), length);
    try {
        const std::size_t plainLength = DecryptWith(stringMethod_, copy.data(), length, objectNumber, generation);
        std::copy_n(copy.data(), plainLength, static_cast<char*>(data));
        return plainLength;
    } catch (const EAESDecryptError&) {
        return length;
    }
}

std::string TqxPDFDecrypt::DecryptString(std::string data, int32_t objectNumber, int32_t generation) const {
    data.resize(DecryptInPlace(data.data(), data.size(), objectNumber, generation));
    return data;
}

void TqxPDFDecrypt::DecryptStream(TMemoryStream& stream, int32_t objectNumber, int32_t generation,
                                  TqxCryptMethod method) const {
    // Unlike strings, a stream gets no fallback, so a decryption error propagates.
    std::string bytes = stream.TakeBytes();
    bytes.resize(DecryptWith(method, bytes.data(), bytes.size(), objectNumber, generation));
    stream.SetBytes(std::move(bytes));
}

}  // namespace qx
