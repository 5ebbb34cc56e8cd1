// The standard security handler tied to the document: the password check of
// an encrypted file on load, and the encryptor, per-object encryption and the
// /Encrypt dictionary on save.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <random>

#include "qxCstPDFDoc.h"
#include "qxPDFUtils.h"

namespace qx {

using qxCstPDFDoc::EPDFException;
using TqxPerm = TqxUserPermissionsType;

namespace {

// The permission bits of /P and what each grants; the second group only
// counts for 128-bit RC4 keys and for crypt filters.
struct TqxPermissionBit {
    // Single-bit mask tested against the 32-bit /P value.
    uint32_t bit;
    // What a set bit grants; a clear bit leaves the permission out of the result.
    TqxPerm permission;
};
// These four bits are always read, whatever the key length or revision.
constexpr TqxPermissionBit kBasicBits[] = {
    {4, TqxPerm::AllowPrint}, {8, TqxPerm::AllowModify}, {16, TqxPerm::AllowCopy}, {32, TqxPerm::AllowAnnotation}};
// Read only when PermissionsOfP is asked for them; CheckPassword asks for them with 128-bit keys
// or with /V 4 and above.
constexpr TqxPermissionBit kRevision3Bits[] = {{256, TqxPerm::AllowFormFill},
                                               {512, TqxPerm::AllowAccessibility},
                                               {1024, TqxPerm::AllowDocAssembly},
                                               {2048, TqxPerm::AllowHighResPrint}};

// /P is stored signed, so the cast keeps its low 32 bits in two's complement. Example: -44 becomes
// 0xFFFFFFD4. That sets 4 and 16 (print, copy) but not 8 or 32, and sets all of 256 to 2048, so
// the second group adds form fill, accessibility, assembly and high-resolution print.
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
    // The owner check comes first, so a password valid as both owner and user opens with owner
    // rights. On success it also yields the user password into userPassword, which the settings
    // keep for a later save.
    if (decryptor.CheckOwnerPassword(password, userPassword)) {
        decryptor.SetIsOwner(true);
        settings.SetEnabled(true);
        settings.SetOwnerPassword(password);
        settings.SetUserPassword(userPassword);
        settings.SetUserPermissions(decryptor.Permissions());
        settings.SetLevel(decryptor.Level());
        return true;
    }
    // RestrictPermissions runs before Permissions() is read, so the settings receive the
    // restricted set. Lock comes after every setter, once the settings are complete.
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
    // Neither check passed; settings already set by the caller are left as they are.
    return false;
}

}  // namespace

// Builds a fixed prefix, the local time as 14 digits (year to second, which with its terminating
// null fills the 16-byte buffer exactly) and a random number from 0 to 2147483646. Two calls in
// the same second differ only in the random part.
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

namespace {

// The name's Value with its leading slash, as the comparisons with "/Standard" and "/Identity"
// expect; empty when the entry is missing or no name.
std::string NameText(const TqxPDFDictObject& dict, std::string_view key) {
    auto* name = As<TqxPDFNameObject>(dict.GetValue(key));
    return name ? name->Value : std::string();
}

// Only an integer object gives a value; a missing entry or any other type gives nullopt, which
// callers treat as absent.
std::optional<int64_t> IntegerValue(const TqxPDFDictObject& dict, std::string_view key) {
    if (auto* i = As<TqxPDFIntegerObject>(dict.GetValue(key))) return i->Value;
    return std::nullopt;
}

// The bytes of a string entry; empty when it is missing or no string.
std::string StringBytes(const TqxPDFDictObject& dict, std::string_view key) {
    auto* str = As<TqxPDFStringObject>(dict.GetValue(key));
    if (!str) return {};
    // Hex strings are turned into their raw bytes; literal strings give their content as it is.
    return str->IsHex ? HexToBytes(str->GetContent()) : str->GetContent();
}

std::string Unsupported(const std::string& what) {
    return FormatMessage("Unsupported security handler (%s)", what);
}

// The method of a crypt filter /CFM: /V2 is RC4, /None leaves data as it is.
TqxCryptMethod MethodOfCFM(const std::string& cfm, const std::string& handler) {
    // Any other /CFM raises, with the handler named in the message.
    if (cfm == "/V2") return TqxCryptMethod::RC4;
    if (cfm == "/AESV2") return TqxCryptMethod::AESV2;
    if (cfm == "/AESV3") return TqxCryptMethod::AESV3;
    // A crypt filter without /CFM counts as no encryption.
    if (cfm.empty() || cfm == "/None") return TqxCryptMethod::Identity;
    throw EPDFException(Unsupported(handler + " crypt filter method " + cfm));
}

}  // namespace

// Display names used in the error messages of ReadSecurityHandler.
std::string_view TqxCustomPDFDocument::CryptMethodName(TqxCryptMethod method) {
    switch (method) {
        case TqxCryptMethod::Identity: return "Identity";
        case TqxCryptMethod::RC4: return "RC4";
        case TqxCryptMethod::AESV2: return "AES-128";
        case TqxCryptMethod::AESV3: return "AES-256";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

// What the /Encrypt dictionary says: /V 1 and 2 are RC4 throughout, /V 4 and
// 5 name their methods through crypt filters (/StmF, /StrF, /CF). Anything
// this handler cannot decrypt raises: it would decrypt to garbage.
TqxSecurityHandlerInfo TqxCustomPDFDocument::ReadSecurityHandler(const TqxPDFDictObject& dict) {
    TqxSecurityHandlerInfo info;
    info.Handler = NameText(dict, "/Filter");
    // "none" only serves the error message below; a missing /Filter is refused like any other
    // handler.
    if (info.Handler.empty()) info.Handler = "none";
    if (info.Handler != "/Standard") throw EPDFException(Unsupported(info.Handler));
    const std::optional<int64_t> v = IntegerValue(dict, "/V");
    if (!v || (*v != 1 && *v != 2 && *v != 4 && *v != 5))
        throw EPDFException(Unsupported(info.Handler + " /V " + (v ? std::to_string(*v) : "none")));
    info.Version = static_cast<int>(*v);
    const std::optional<int64_t> r = IntegerValue(dict, "/R");
    // A missing /R becomes 0, which fails the /V 4 and /V 5 checks below but passes for /V 1 and
    // 2.
    info.Revision = r ? static_cast<int>(*r) : 0;
    if (info.Version == 5 && info.Revision != 5 && info.Revision != 6)
        throw EPDFException(Unsupported(info.Handler + " /V 5 /R " + std::to_string(info.Revision)));
    if (info.Version == 4 && info.Revision != 4)
        throw EPDFException(Unsupported(info.Handler + " /V 4 /R " + std::to_string(info.Revision)));
    if (auto* metadata = As<TqxPDFBooleanObject>(dict.GetValue("/EncryptMetadata")))
        info.EncryptMetadata = metadata->Value;

    // For /V 1 and 2 the key length defaults to 40 bits. A /Length that is present but not an
    // integer raises, and one out of range is clamped: 128 stays 128, and 99999 becomes 4096.
    if (info.Version < 4) {
        info.KeyBits = 40;
        if (dict.GetValue("/Length")) {
            const std::optional<int64_t> bits = IntegerValue(dict, "/Length");
            if (!bits) throw EPDFException("Invalid key length in encryption dictionary");
            info.KeyBits = static_cast<int>(std::clamp<int64_t>(*bits, 0, 4096));
        }
        info.StringMethod = info.StreamMethod = TqxCryptMethod::RC4;
        return info;
    }
    // /V 4 keys are 128 bits, /V 5 keys 256, whatever /Length says.
    info.KeyBits = info.Version == 4 ? 128 : 256;
    auto* filters = As<TqxPDFDictObject>(dict.GetValue("/CF"));
    // Handles /StrF, then /StmF, each filling its method through a pointer into info. A missing
    // name or /Identity means no encryption for that kind of data.
    for (const auto& [key, method] : {std::pair{"/StrF", &info.StringMethod}, std::pair{"/StmF", &info.StreamMethod}}) {
        std::string name = NameText(dict, key);
        if (name.empty() || name == "/Identity") {
            *method = TqxCryptMethod::Identity;
            continue;
        }
        auto* filter = filters ? As<TqxPDFDictObject>(filters->GetValue(name)) : nullptr;
        if (!filter) throw EPDFException(Unsupported(info.Handler + " without crypt filter " + name));
        *method = MethodOfCFM(NameText(*filter, "/CFM"), info.Handler);
        const bool aes256 = *method == TqxCryptMethod::AESV3;
        // AES-256 goes only with /V 5, and the other methods only with /V 4. So /V 4 naming /AESV3
        // raises, as does /V 5 naming /V2 or /AESV2, while Identity passes under both.
        if (aes256 != (info.Version == 5) && *method != TqxCryptMethod::Identity)
            throw EPDFException(Unsupported(info.Handler + " /V " + std::to_string(info.Version) + " with " +
                                            std::string(CryptMethodName(*method))));
    }
    return info;
}

// Validation only: the parsed info is discarded, and only a thrown exception carries a result.
void TqxCustomPDFDocument::CheckSecurityHandler() const {
    auto* dict = As<TqxPDFDictObject>(Trailer->Encrypt.get());
    if (!dict) throw EPDFException("Invalid encryption dictionary");
    ReadSecurityHandler(*dict);
}

// Without a trailer or an /Encrypt dictionary, returns the default-constructed info instead of
// raising.
TqxSecurityHandlerInfo TqxCustomPDFDocument::SecurityHandler() const {
    auto* dict = Trailer && Trailer->Encrypt ? As<TqxPDFDictObject>(Trailer->Encrypt.get()) : nullptr;
    return dict ? ReadSecurityHandler(*dict) : TqxSecurityHandlerInfo();
}

// Each call discards the previous decryptor, so a retried password starts from fresh values.
// Requires Trailer->Encrypt to hold a dictionary.
bool TqxCustomPDFDocument::CheckPassword(const std::string& password) {
    Decryptor = std::make_unique<TqxPDFDecrypt>();
    TqxPDFDecrypt& decryptor = *Decryptor;
    const auto& encrypt = static_cast<const TqxPDFDictObject&>(*Trailer->Encrypt);
    const TqxSecurityHandlerInfo handler = ReadSecurityHandler(encrypt);

    // Only the first /ID string keys the decryptor; with no /ID the file id stays unset.
    if (Trailer->ID) {
        auto* first = As<TqxPDFStringObject>(Trailer->ID->GetItem(0));
        if (!first) throw Exception("Invalid FileId.");
        decryptor.SetFileId(first->GetContent());
    }
    decryptor.SetRevision(handler.Revision);
    decryptor.SetCryptMethods(handler.StringMethod, handler.StreamMethod);
    decryptor.SetEncryptMetadata(handler.EncryptMetadata);
    // /V 5 hands over the raw bytes of its five entries, while older revisions pass /O and /U as
    // tokens with their delimiters.
    if (handler.Version == 5) {
        decryptor.SetLevel(TqxPDFEncryptionLevel::elAES256);
        decryptor.SetAES256Entries({StringBytes(encrypt, "/O"), StringBytes(encrypt, "/U"),
                                    StringBytes(encrypt, "/OE"), StringBytes(encrypt, "/UE"),
                                    StringBytes(encrypt, "/Perms")});
    } else {
        decryptor.SetOwnerKey(KeyToken(encrypt, "/O"));
        decryptor.SetUserKey(KeyToken(encrypt, "/U"));
    }

    // /P may be stored as either integer type; anything else, including a missing /P, raises.
    TqxPDFObject* p = encrypt.GetValue("/P");
    int64_t permissionValue;
    if (auto* i = As<TqxPDFIntegerObject>(p))
        permissionValue = i->Value;
    else if (auto* i64 = As<TqxPDFInt64Object>(p))
        permissionValue = i64->Value;
    else
        throw qxPDFUtils::EInvalidPermission();
    decryptor.SetPermissionValue(permissionValue);
    // Apart from the AES-256 case above, only 40-bit keys set a level here.
    if (handler.KeyBits == 40) decryptor.SetLevel(TqxPDFEncryptionLevel::el40bit);

    // The reader receives the decryptor before the password is checked and keeps it even when
    // false is returned.
    Reader->SetDecryptor(&decryptor);

    TqxPDFEncryptionSettings& settings = *encryption_;
    settings.SetEnabled(true);
    settings.SetLevel(decryptor.Level());
    // Example: /V 2 with /Length 40 reads only the four basic bits, while /Length 128 reads all
    // eight. These stand only if the check fails; on success OpenWithPassword replaces them with
    // the decryptor's permissions.
    settings.SetUserPermissions(PermissionsOfP(permissionValue, handler.KeyBits == 128 || handler.Version >= 4));
    if (!OpenWithPassword(decryptor, settings, password)) return false;
    // /Perms repeats /P under the file key: a /P changed after encryption
    // would grant what the author denied.
    if (!decryptor.PermsMatch())
        throw EPDFException("Encrypted permissions (/Perms) do not match /P: the encryption dictionary was altered");
    return true;
}

// The first filter of a stream, when it is /Crypt, says how its data is
// encrypted: /Name of its /DecodeParms names a crypt filter of /CF, the
// default /Identity none. It is taken off the dictionary, since the data is
// kept decrypted. Metadata in clear (/EncryptMetadata false) is not encrypted.
std::optional<TqxCryptMethod> TqxCustomPDFDocument::TakeStreamCryptFilter(TqxPDFDictObject& dict) {
    // Crypt filters are used only from revision 4 on; without a decryptor nothing is taken.
    if (!Decryptor || Decryptor->Revision() < 4) return std::nullopt;
    const int filterIndex = dict.IndexOf("/Filter");
    TqxPDFObject* filter = filterIndex < 0 ? nullptr : dict.GetValueAt(filterIndex);
    auto* filters = As<TqxPDFArrayObject>(filter);
    // /Filter may be a single name or an array, and only its first item is examined. An empty
    // array falls back to the array itself, which is no name.
    auto* first = As<TqxPDFNameObject>(filters && filters->Count() > 0 ? filters->GetItem(0) : filter);
    if (first && first->Value == "/Crypt") {
        const int paramsIndex = dict.IndexOf("/DecodeParms");
        TqxPDFObject* params = paramsIndex < 0 ? nullptr : dict.GetValueAt(paramsIndex);
        auto* paramsList = As<TqxPDFArrayObject>(params);
        // /DecodeParms mirrors /Filter: either one dictionary, or an array whose first item
        // belongs to the /Crypt filter.
        auto* cryptParams = As<TqxPDFDictObject>(paramsList && paramsList->Count() > 0 ? paramsList->GetItem(0) : params);
        std::string name = cryptParams ? NameText(*cryptParams, "/Name") : std::string();
        if (name.empty()) name = "/Identity";
        std::optional<TqxCryptMethod> method = TqxCryptMethod::Identity;
        if (name != "/Identity") {
            auto* encrypt = As<TqxPDFDictObject>(Trailer->Encrypt.get());
            auto* cf = encrypt ? As<TqxPDFDictObject>(encrypt->GetValue("/CF")) : nullptr;
            auto* named = cf ? As<TqxPDFDictObject>(cf->GetValue(name)) : nullptr;
            if (!named) throw EPDFException(Unsupported("/Standard without crypt filter " + name));
            method = MethodOfCFM(NameText(*named, "/CFM"), "/Standard");
        }
        // Parameters first: deleting /Filter moves the later entries.
        if (paramsList && paramsList->Count() > 0)
            paramsList->Delete(0);
        else if (paramsIndex >= 0 && (!filters || filters->Count() <= 1))
            dict.Delete(paramsIndex);
        // Example: /Filter [/Crypt /FlateDecode] with /DecodeParms [<</Name /StdCF>> null] becomes
        // /Filter [/FlateDecode] with /DecodeParms [null]. A lone /Crypt name loses both entries.
        if (filters && filters->Count() > 1)
            filters->Delete(0);
        else
            dict.Delete(dict.IndexOf("/Filter"));
        return method;
    }
    // A stream without /Crypt uses the document's own methods, except metadata kept in clear.
    if (!Decryptor->EncryptMetadata() && NameText(dict, "/Type") == "/Metadata") return TqxCryptMethod::Identity;
    return std::nullopt;
}

void TqxCustomPDFDocument::DecryptStreamWith(TMemoryStream& data, const TqxPDFIndirectObject& object,
                                             TqxCryptMethod method) const {
    // Identity and empty data are left untouched, as is everything when no decryptor exists.
    if (Decryptor && method != TqxCryptMethod::Identity && data.Size() > 0)
        Decryptor->DecryptStream(data, object.ObjectNumber, object.GenerationNumber, method);
}

// A document read without encryption has no decryptor and counts as opened by its owner.
bool TqxCustomPDFDocument::IsOwner() const { return !Decryptor || Decryptor->IsOwner(); }

bool TqxCustomPDFDocument::IsEncryptionEnabled() const { return encryption_->Enabled(); }

// Replaces any existing encryptor, so changed settings or creation date take effect at the next
// use.
void TqxCustomPDFDocument::CreateEncryption() {
    Encryptor.reset();
    Encryptor = std::make_unique<TqxPDFEncryption>("Output1.pdf", *encryption_, DocInfo().CreationDate());
}

// Generation 0 matches the writer, which writes every object with generation 0.
std::string TqxCustomPDFDocument::EncryptObjectData(const std::string& data, int32_t objectNumber) {
    if (!Encryptor) CreateEncryption();
    return Encryptor->EncryptData(data, objectNumber, 0);
}

namespace {

// The true flag marks the value as a hex string, matching the angle brackets.
std::unique_ptr<TqxPDFStringObject> HexString(const std::string& bytes) {
    return std::make_unique<TqxPDFStringObject>("<" + BytesToHex(bytes) + ">", true);
}

// The AES-256 handler: one crypt filter, AES-256 for strings and streams.
void AddAES256Entries(TqxPDFDictObject& dict, const TqxPDFEncryption& encryptor) {
    // /Length here is in bits, while the crypt filter's /Length below is in bytes: 256 bits and 32
    // bytes name the same key.
    dict.AddInteger("/V", 5);
    dict.AddInteger("/R", 6);
    dict.AddInteger("/Length", 256);
    auto filter = std::make_unique<TqxPDFDictObject>();
    filter->AddName("/AuthEvent", "/DocOpen");
    filter->AddName("/CFM", "/AESV3");
    filter->AddInteger("/Length", 32);
    auto filters = std::make_unique<TqxPDFDictObject>();
    filters->AddValue("/StdCF", std::move(filter));
    dict.AddValue("/CF", std::move(filters));
    dict.AddName("/StmF", "/StdCF");
    dict.AddName("/StrF", "/StdCF");
    // The encryptor holds these entries as raw bytes, and each is written in hex.
    const TqxAES256Entries& entries = encryptor.AES256Entries();
    dict.AddValue("/O", HexString(entries.O));
    dict.AddValue("/U", HexString(entries.U));
    dict.AddValue("/OE", HexString(entries.OE));
    dict.AddValue("/UE", HexString(entries.UE));
    dict.AddInteger("/P", encryptor.GetPermissionValue());
    dict.AddValue("/Perms", HexString(entries.Perms));
}

}  // namespace

std::unique_ptr<TqxPDFDictObject> TqxCustomPDFDocument::BuildEncryptDictionary() {
    if (!Encryptor) CreateEncryption();
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddName("/Filter", "/Standard");
    // The AES-256 branch follows the encryptor's level; the other branch reads the level from the
    // settings.
    if (Encryptor->Level() == TqxPDFEncryptionLevel::elAES256) {
        AddAES256Entries(*dict, *Encryptor);
    } else {
        // A 40-bit level gives /V 1 /R 2 /Length 40; every other level gives /V 2 /R 3 /Length
        // 128.
        bool is40 = encryption_->Level() == TqxPDFEncryptionLevel::el40bit;
        dict->AddValue("/O", HexString(Encryptor->GetOwnerKey()));
        dict->AddValue("/U", HexString(Encryptor->GetUserKey()));
        dict->AddInteger("/P", Encryptor->GetPermissionValue());
        dict->AddInteger("/V", is40 ? 1 : 2);
        dict->AddInteger("/R", is40 ? 2 : 3);
        dict->AddInteger("/Length", is40 ? 40 : 128);
    }

    // Both /ID entries get the encryptor's file id, replacing any /ID read with the file. The
    // writer builds this dictionary before the trailer, so the /ID written there matches the key.
    std::string fileId = "<" + BytesToHex(Encryptor->GetFileId()) + ">";
    Trailer->ID = std::make_unique<TqxPDFArrayObject>();
    Trailer->ID->Add(std::make_unique<TqxPDFStringObject>(fileId, true));
    Trailer->ID->Add(std::make_unique<TqxPDFStringObject>(fileId, true));
    return dict;
}

}  // namespace qx
