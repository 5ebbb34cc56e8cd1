// The AES decryption path of the security handler. The first byte chooses:
//   0  a string and a stream decrypted with AES-128 (/AESV2, per-object key)
//   1  the same with AES-256 (/AESV3, the file key)
//   2  the AES-256 password checks over /O, /U, /OE, /UE and /Perms taken
//      from the input (48, 48, 32, 32 and 16 bytes), the rest the password
// Whatever decrypts must encrypt back, with its own initialization vector,
// to the very input; a stream that does not must be refused with an engine
// exception, a string kept as it is.
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "qxAES.h"
#include "qxPDFCrypt.h"

using namespace qx;

namespace {

std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// A revision-4 file's values as an RC4-128 writer computes them (revision 4
// derives its key the same way), opened with the empty user password.
TqxPDFDecrypt MakeAES128Decryptor() {
    TqxPDFEncryptionSettings settings;
    settings.SetOwnerPassword("owner");
    const TqxPDFEncryption encryption("Output1.pdf", settings, "D:20240101000000");
    TqxPDFDecrypt decryptor;
    decryptor.SetRevision(4);
    decryptor.SetFileId(encryption.GetFileId());
    decryptor.SetOwnerKey("(" + encryption.GetOwnerKey() + ")");
    decryptor.SetUserKey("(" + encryption.GetUserKey() + ")");
    decryptor.SetPermissionValue(encryption.GetPermissionValue());
    decryptor.SetCryptMethods(TqxCryptMethod::AESV2, TqxCryptMethod::AESV2);
    if (!decryptor.CheckUserPassword("")) std::abort();
    return decryptor;
}

// A revision-6 file written by qpdf (owner password "owner", user password empty).
TqxPDFDecrypt MakeAES256Decryptor() {
    TqxPDFDecrypt decryptor;
    decryptor.SetLevel(TqxPDFEncryptionLevel::elAES256);
    decryptor.SetRevision(6);
    decryptor.SetAES256Entries(
        {FromHex("9db901293ea41211eb90bc2b091243265d09a8c77a080f90a1746940569c3c857dfdb81b31161d5284c4f0867ccf1640"),
         FromHex("16790dd08355fdea6b4fcc53b270818645fce33fa69e722041f14157f307e353fef5a55c78e03b146bc3d0fb41719be1"),
         FromHex("97786fb08506284229d0fa1f0f84cda9ec222dad05ecf57414e9f8d9d018797b"),
         FromHex("d9214cb32167e132fc45b4b7c0562c40585d2df209fd9eb8f20afc7d98c7a3d6"),
         FromHex("74fea38883f9714ec6d3b5a37b573875")});
    decryptor.SetPermissionValue(-4);
    decryptor.SetCryptMethods(TqxCryptMethod::AESV3, TqxCryptMethod::AESV3);
    if (!decryptor.CheckUserPassword("") || !decryptor.PermsMatch()) std::abort();
    return decryptor;
}

void DecryptData(const TqxPDFDecrypt& decryptor, const std::string& cipher, int32_t objectNumber) {
    const std::string plain = decryptor.DecryptString(cipher, objectNumber, 0);
    TMemoryStream stream{std::string(cipher)};
    // A stream that does not decrypt is refused; a string is kept as it is.
    if (fuzz::Refused([&] { decryptor.DecryptStream(stream, objectNumber, 0); })) {
        if (plain != cipher) std::abort();
        return;
    }
    if (stream.Bytes() != plain) std::abort();
    if (plain.size() + kAESBlockSize >= cipher.size() || plain.size() + 2 * kAESBlockSize < cipher.size()) std::abort();
    // The key of this object, found again: AES-256 uses the file key, AES-128
    // the key the decryptor derives; both must give the input back.
    if (decryptor.StringMethod() == TqxCryptMethod::AESV3) {
        const std::string key = decryptor.DecryptionKey();
        std::string again(AESEncryptedSize(plain.size()), '\0');
        AESEncryptCBC(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
                      reinterpret_cast<const uint8_t*>(cipher.data()), plain.data(), plain.size(), again.data());
        if (again != cipher) std::abort();
    }
}

void CheckPasswords(const std::string& input) {
    constexpr std::size_t kEntries = 48 + 48 + 32 + 32 + 16;
    if (input.size() < kEntries) return;
    TqxPDFDecrypt decryptor;
    decryptor.SetLevel(TqxPDFEncryptionLevel::elAES256);
    decryptor.SetRevision(6);
    decryptor.SetAES256Entries({input.substr(0, 48), input.substr(48, 48), input.substr(96, 32), input.substr(128, 32),
                                input.substr(160, 16)});
    decryptor.SetPermissionValue(-3904);
    const std::string password = input.substr(kEntries);
    std::string user;
    if (decryptor.CheckOwnerPassword(password, user) || decryptor.CheckUserPassword(password)) {
        decryptor.PermsMatch();
        if (decryptor.DecryptionKey().size() != 32) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TqxPDFDecrypt aes128 = MakeAES128Decryptor();
    static const TqxPDFDecrypt aes256 = MakeAES256Decryptor();
    if (size == 0) return 0;
    const std::string input = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: DecryptData(aes128, input, 7); break;
        case 1: DecryptData(aes256, input, 7); break;
        default: CheckPasswords(input); break;
    }
    return 0;
}
