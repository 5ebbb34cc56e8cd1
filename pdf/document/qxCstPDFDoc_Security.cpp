// The standard security handler tied to the document: the password check of
// an encrypted file on load, and the encryptor, per-object encryption and the
// /Encrypt dictionary on save.
#include <chrono>
#include <ctime>
#include <random>

#include "qxCstPDFDoc.h"
#include "qxPDFUtils.h"

namespace qx {

using qxCstPDFDoc::EPDFException;
using TqxPerm = TqxUserPermissionsType;

namespace {

// The permission bits of /P and what each grants; the second group only
// counts for 128-bit keys.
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

TqxUserPermissions PermissionsOfP(int64_t p, int64_t keyBits) {
    TqxUserPermissions permissions;
    auto bits = static_cast<uint32_t>(p);
    for (const auto& b : kBasicBits)
        if (bits & b.bit) permissions.Include(b.permission);
    if (keyBits == 128)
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
        settings.SetOwnerPassword(TqxCustomPDFDocument::GenerateOwnerPassword());
        settings.SetUserPermissions(decryptor.Permissions());
        settings.SetLevel(decryptor.Level());
        settings.Lock();
        return true;
    }
    return false;
}

}  // namespace

std::string TqxCustomPDFDocument::GenerateOwnerPassword() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    std::random_device source;
    std::uniform_int_distribution<int32_t> draw(0, 2147483646);
    return std::string("Qxlocked") + stamp + std::to_string(draw(source));
}

// Only the standard handler with RC4 (/V 1 or 2) can be decrypted here;
// anything else would decrypt to garbage and is refused.
void TqxCustomPDFDocument::CheckSecurityHandler() const {
    auto* dict = As<TqxPDFDictObject>(Trailer->Encrypt.get());
    if (!dict) throw EPDFException("Invalid encryption dictionary");
    auto* filter = As<TqxPDFNameObject>(dict->GetValue("/Filter"));
    std::string handler = filter ? filter->Value : std::string("none");
    if (handler != "/Standard")
        throw EPDFException(FormatMessage("Unsupported security handler (%s)", handler));
    auto* v = As<TqxPDFIntegerObject>(dict->GetValue("/V"));
    if (!v || (v->Value != 1 && v->Value != 2))
        throw EPDFException(FormatMessage("Unsupported security handler (%s)",
                                          handler + " /V " + (v ? std::to_string(v->Value) : "none")));
}

bool TqxCustomPDFDocument::CheckPassword(const std::string& password) {
    Decryptor = std::make_unique<TqxPDFDecrypt>();
    TqxPDFDecrypt& decryptor = *Decryptor;
    const auto& encrypt = static_cast<const TqxPDFDictObject&>(*Trailer->Encrypt);

    if (Trailer->ID) {
        auto* first = As<TqxPDFStringObject>(Trailer->ID->GetItem(0));
        if (!first) throw Exception("Invalid FileId.");
        decryptor.SetFileId(first->GetContent());
    }
    decryptor.SetOwnerKey(KeyToken(encrypt, "/O"));
    decryptor.SetUserKey(KeyToken(encrypt, "/U"));

    TqxPDFObject* p = encrypt.GetValue("/P");
    int64_t permissionValue;
    if (auto* i = As<TqxPDFIntegerObject>(p))
        permissionValue = i->Value;
    else if (auto* i64 = As<TqxPDFInt64Object>(p))
        permissionValue = i64->Value;
    else
        throw qxPDFUtils::EInvalidPermission();
    decryptor.SetPermissionValue(permissionValue);

    int64_t keyBits = 40;
    if (TqxPDFObject* length = encrypt.GetValue("/Length")) {
        auto* bits = As<TqxPDFIntegerObject>(length);
        if (!bits) throw EPDFException("Invalid key length in encryption dictionary");
        keyBits = bits->Value;
    }
    if (keyBits == 40) decryptor.SetLevel(TqxPDFEncryptionLevel::el40bit);

    Reader->SetDecryptor(&decryptor);

    TqxPDFEncryptionSettings& settings = *encryption_;
    settings.SetEnabled(true);
    settings.SetLevel(decryptor.Level());
    settings.SetUserPermissions(PermissionsOfP(permissionValue, keyBits));
    return OpenWithPassword(decryptor, settings, password);
}

bool TqxCustomPDFDocument::IsOwner() const { return !Decryptor || Decryptor->IsOwner(); }

bool TqxCustomPDFDocument::IsEncryptionEnabled() const { return encryption_->Enabled(); }

void TqxCustomPDFDocument::CreateEncryption() {
    Encryptor.reset();
    Encryptor = std::make_unique<TqxPDFEncryption>("Output1.pdf", *encryption_, DocInfo().CreationDate());
}

std::string TqxCustomPDFDocument::EncryptObjectData(const std::string& data, int32_t objectNumber) {
    if (!Encryptor) CreateEncryption();
    return Encryptor->EncryptData(data, objectNumber, 0);
}

std::unique_ptr<TqxPDFDictObject> TqxCustomPDFDocument::BuildEncryptDictionary() {
    if (!Encryptor) CreateEncryption();
    bool is40 = encryption_->Level() == TqxPDFEncryptionLevel::el40bit;
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddName("/Filter", "/Standard");
    dict->AddValue("/O", std::make_unique<TqxPDFStringObject>("<" + BytesToHex(Encryptor->GetOwnerKey()) + ">", true));
    dict->AddValue("/U", std::make_unique<TqxPDFStringObject>("<" + BytesToHex(Encryptor->GetUserKey()) + ">", true));
    dict->AddInteger("/P", Encryptor->GetPermissionValue());
    dict->AddInteger("/V", is40 ? 1 : 2);
    dict->AddInteger("/R", is40 ? 2 : 3);
    dict->AddInteger("/Length", is40 ? 40 : 128);

    std::string fileId = "<" + BytesToHex(Encryptor->GetFileId()) + ">";
    Trailer->ID = std::make_unique<TqxPDFArrayObject>();
    Trailer->ID->Add(std::make_unique<TqxPDFStringObject>(fileId, true));
    Trailer->ID->Add(std::make_unique<TqxPDFStringObject>(fileId, true));
    return dict;
}

}  // namespace qx
