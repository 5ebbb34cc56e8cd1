// The security state: settings, the password check on load, and the owner
// password given to a file opened with its user password.
#include "qxDocumentSecurity.h"

#include <chrono>
#include <ctime>
#include <random>

#include "qxCstPDFDocErrors.h"
#include "qxHexText.h"
#include "qxReadErrors.h"

namespace qx {

using qxCstPDFDoc::EPDFException;
using TqxPerm = TqxUserPermissionsType;

TqxDocumentSecurity::TqxDocumentSecurity() : settings_(std::make_unique<TqxPDFEncryptionSettings>()) {
    settings_->SetEnabled(false);
    settings_->SetLevel(TqxPDFEncryptionLevel::el40bit);
    settings_->SetOwnerPassword("");
    settings_->SetUserPassword("");
}

TqxDocumentSecurity::~TqxDocumentSecurity() = default;

namespace {

// The permission bits of /P and what each grants; the second group only
// counts for 128-bit RC4 keys and for crypt filters.
struct TqxPermissionBit {
    uint32_t bit;
    TqxPerm permission;
};
constexpr TqxPermissionBit kBasicBits[] = {
    {4, TqxPerm::AllowPrint}, {8, TqxPerm::AllowModify}, {16, TqxPerm::AllowCopy}, {32, TqxPerm::AllowAnnotation}};
constexpr TqxPermissionBit kRevision3Bits[] = {{256, TqxPerm::AllowFormFill},
                                               {512, TqxPerm::AllowAccessibility},
                                               {1024, TqxPerm::AllowDocAssembly},
                                               {2048, TqxPerm::AllowHighResPrint}};

TqxUserPermissions PermissionsOfP(int64_t p, bool revision3Bits) {
    TqxUserPermissions permissions;
    auto bits = static_cast<uint32_t>(p);
    for (const auto& b : kBasicBits)
        if (bits & b.bit) permissions.Include(b.permission);
    if (revision3Bits)
        for (const auto& b : kRevision3Bits)
            if (bits & b.bit) permissions.Include(b.permission);
    return permissions;
}

// The /O or /U token with its delimiters; empty when the entry is missing or
// not a string, which the decryptor refuses with its own message.
std::string KeyToken(const TqxPDFDictObject& dict, std::string_view key) {
    auto* str = As<TqxPDFStringObject>(dict.GetValue(key));
    return str ? str->Value : std::string();
}

// The password check, once the decryptor holds the file's values: first as
// owner, then as user password. Opened as user, the settings get a generated
// owner password and are locked.
bool OpenWithPassword(TqxPDFDecrypt& decryptor, TqxPDFEncryptionSettings& settings, const std::string& password) {
    std::string userPassword;
    if (decryptor.CheckOwnerPassword(password, userPassword)) {
        decryptor.SetIsOwner(true);
        settings.SetEnabled(true);
        settings.SetOwnerPassword(password);
        settings.SetUserPassword(userPassword);
        settings.SetUserPermissions(decryptor.Permissions());
        settings.SetLevel(decryptor.Level());
        return true;
    }
    if (decryptor.CheckUserPassword(password)) {
        decryptor.RestrictPermissions();
        settings.SetEnabled(true);
        settings.SetUserPassword(password);
        settings.SetOwnerPassword(TqxDocumentSecurity::GenerateOwnerPassword());
        settings.SetUserPermissions(decryptor.Permissions());
        settings.SetLevel(decryptor.Level());
        settings.Lock();
        return true;
    }
    return false;
}

}  // namespace

std::string TqxDocumentSecurity::GenerateOwnerPassword() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    std::random_device source;
    std::uniform_int_distribution<int32_t> draw(0, 2147483646);
    return std::string("Qxlocked") + stamp + std::to_string(draw(source));
}

namespace {

// The bytes of a string entry; empty when it is missing or no string.
std::string StringBytes(const TqxPDFDictObject& dict, std::string_view key) {
    auto* str = As<TqxPDFStringObject>(dict.GetValue(key));
    if (!str) return {};
    return str->IsHex ? HexToBytes(str->GetContent()) : str->GetContent();
}

}  // namespace

bool TqxDocumentSecurity::CheckPassword(const TqxPDFDictObject& encrypt, const TqxPDFArrayObject* fileId,
                                        const std::string& password) {
    decryptor_ = std::make_unique<TqxPDFDecrypt>();
    TqxPDFDecrypt& decryptor = *decryptor_;
    const TqxSecurityHandlerInfo handler = ReadSecurityHandler(encrypt);

    if (fileId) {
        auto* first = As<TqxPDFStringObject>(fileId->GetItem(0));
        if (!first) throw Exception("Invalid FileId.");
        decryptor.SetFileId(first->GetContent());
    }
    decryptor.SetRevision(handler.Revision);
    decryptor.SetCryptMethods(handler.StringMethod, handler.StreamMethod);
    decryptor.SetEncryptMetadata(handler.EncryptMetadata);
    if (handler.Version == 5) {
        decryptor.SetLevel(TqxPDFEncryptionLevel::elAES256);
        decryptor.SetAES256Entries({StringBytes(encrypt, "/O"), StringBytes(encrypt, "/U"),
                                    StringBytes(encrypt, "/OE"), StringBytes(encrypt, "/UE"),
                                    StringBytes(encrypt, "/Perms")});
    } else {
        decryptor.SetOwnerKey(KeyToken(encrypt, "/O"));
        decryptor.SetUserKey(KeyToken(encrypt, "/U"));
    }

    TqxPDFObject* p = encrypt.GetValue("/P");
    int64_t permissionValue;
    if (auto* i = As<TqxPDFIntegerObject>(p))
        permissionValue = i->Value;
    else if (auto* i64 = As<TqxPDFInt64Object>(p))
        permissionValue = i64->Value;
    else
        throw qxPDFUtils::EInvalidPermission();
    decryptor.SetPermissionValue(permissionValue);
    if (handler.KeyBits == 40) decryptor.SetLevel(TqxPDFEncryptionLevel::el40bit);

    TqxPDFEncryptionSettings& settings = *settings_;
    settings.SetEnabled(true);
    settings.SetLevel(decryptor.Level());
    settings.SetUserPermissions(PermissionsOfP(permissionValue, handler.KeyBits == 128 || handler.Version >= 4));
    if (!OpenWithPassword(decryptor, settings, password)) return false;
    // /Perms repeats /P under the file key: a /P changed after encryption
    // would grant what the author denied.
    if (!decryptor.PermsMatch())
        throw EPDFException("Encrypted permissions (/Perms) do not match /P: the encryption dictionary was altered");
    return true;
}

bool TqxDocumentSecurity::IsOwner() const { return !decryptor_ || decryptor_->IsOwner(); }

}  // namespace qx
