// What the /Encrypt dictionary of a file says: the handler, its revision,
// the methods of strings and streams and the key length; and the streams
// that say how they are encrypted themselves (a /Crypt filter, metadata in
// clear).
#include <algorithm>
#include <optional>

#include "qxDocumentSecurity.h"

#include "qxCstPDFDocErrors.h"

namespace qx {

using qxCstPDFDoc::EPDFException;

namespace {

std::string NameText(const TqxPDFDictObject& dict, std::string_view key) {
    auto* name = As<TqxPDFNameObject>(dict.GetValue(key));
    return name ? name->Value : std::string();
}

std::optional<int64_t> IntegerValue(const TqxPDFDictObject& dict, std::string_view key) {
    if (auto* i = As<TqxPDFIntegerObject>(dict.GetValue(key))) return i->Value;
    return std::nullopt;
}

std::string Unsupported(const std::string& what) {
    return FormatMessage("Unsupported security handler (%s)", what);
}

// The method of a crypt filter /CFM: /V2 is RC4, /None leaves data as it is.
TqxCryptMethod MethodOfCFM(const std::string& cfm, const std::string& handler) {
    if (cfm == "/V2") return TqxCryptMethod::RC4;
    if (cfm == "/AESV2") return TqxCryptMethod::AESV2;
    if (cfm == "/AESV3") return TqxCryptMethod::AESV3;
    if (cfm.empty() || cfm == "/None") return TqxCryptMethod::Identity;
    throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(handler + " crypt filter method " + cfm));
}

}  // namespace

std::string_view TqxDocumentSecurity::CryptMethodName(TqxCryptMethod method) {
    switch (method) {
        case TqxCryptMethod::Identity: return "Identity";
        case TqxCryptMethod::RC4: return "RC4";
        case TqxCryptMethod::AESV2: return "AES-128";
        case TqxCryptMethod::AESV3: return "AES-256";
    }
    return "";
}

// What the /Encrypt dictionary says: /V 1 and 2 are RC4 throughout, /V 4 and
// 5 name their methods through crypt filters (/StmF, /StrF, /CF). Anything
// this handler cannot decrypt raises: it would decrypt to garbage.
TqxSecurityHandlerInfo TqxDocumentSecurity::ReadSecurityHandler(const TqxPDFDictObject& dict) {
    TqxSecurityHandlerInfo info;
    info.Handler = NameText(dict, "/Filter");
    if (info.Handler.empty()) info.Handler = "none";
    if (info.Handler != "/Standard") throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(info.Handler));
    const std::optional<int64_t> v = IntegerValue(dict, "/V");
    if (!v || (*v != 1 && *v != 2 && *v != 4 && *v != 5))
        throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(info.Handler + " /V " + (v ? std::to_string(*v) : "none")));
    info.Version = static_cast<int>(*v);
    const std::optional<int64_t> r = IntegerValue(dict, "/R");
    info.Revision = r ? static_cast<int>(*r) : 0;
    if (info.Version == 5 && info.Revision != 5 && info.Revision != 6)
        throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(info.Handler + " /V 5 /R " + std::to_string(info.Revision)));
    if (info.Version == 4 && info.Revision != 4)
        throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(info.Handler + " /V 4 /R " + std::to_string(info.Revision)));
    if (auto* metadata = As<TqxPDFBooleanObject>(dict.GetValue("/EncryptMetadata")))
        info.EncryptMetadata = metadata->Value;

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
    for (const auto& [key, method] : {std::pair{"/StrF", &info.StringMethod}, std::pair{"/StmF", &info.StreamMethod}}) {
        std::string name = NameText(dict, key);
        if (name.empty() || name == "/Identity") {
            *method = TqxCryptMethod::Identity;
            continue;
        }
        auto* filter = filters ? As<TqxPDFDictObject>(filters->GetValue(name)) : nullptr;
        if (!filter) throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(info.Handler + " without crypt filter " + name));
        *method = MethodOfCFM(NameText(*filter, "/CFM"), info.Handler);
        const bool aes256 = *method == TqxCryptMethod::AESV3;
        if (aes256 != (info.Version == 5) && *method != TqxCryptMethod::Identity)
            throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported(info.Handler + " /V " + std::to_string(info.Version) + " with " +
                                            std::string(CryptMethodName(*method))));
    }
    return info;
}

void TqxDocumentSecurity::CheckSecurityHandler(const TqxPDFObject* encrypt) {
    auto* dict = As<TqxPDFDictObject>(encrypt);
    if (!dict) throw EPDFException("Invalid encryption dictionary");
    ReadSecurityHandler(*dict);
}

// The first filter of a stream, when it is /Crypt, says how its data is
// encrypted: /Name of its /DecodeParms names a crypt filter of /CF, the
// default /Identity none. It is taken off the dictionary, since the data is
// kept decrypted. Metadata in clear (/EncryptMetadata false) is not encrypted.
std::optional<TqxCryptMethod> TqxDocumentSecurity::TakeStreamCryptFilter(TqxPDFDictObject& dict,
                                                                       const TqxPDFObject* encrypt) const {
    if (!decryptor_ || decryptor_->Revision() < 4) return std::nullopt;
    const int filterIndex = dict.IndexOf("/Filter");
    TqxPDFObject* filter = filterIndex < 0 ? nullptr : dict.GetValueAt(filterIndex);
    auto* filters = As<TqxPDFArrayObject>(filter);
    auto* first = As<TqxPDFNameObject>(filters && filters->Count() > 0 ? filters->GetItem(0) : filter);
    if (first && first->Value == "/Crypt") {
        const int paramsIndex = dict.IndexOf("/DecodeParms");
        TqxPDFObject* params = paramsIndex < 0 ? nullptr : dict.GetValueAt(paramsIndex);
        auto* paramsList = As<TqxPDFArrayObject>(params);
        auto* cryptParams = As<TqxPDFDictObject>(paramsList && paramsList->Count() > 0 ? paramsList->GetItem(0) : params);
        std::string name = cryptParams ? NameText(*cryptParams, "/Name") : std::string();
        if (name.empty()) name = "/Identity";
        std::optional<TqxCryptMethod> method = TqxCryptMethod::Identity;
        if (name != "/Identity") {
            auto* encryptDict = As<TqxPDFDictObject>(encrypt);
            auto* cf = encryptDict ? As<TqxPDFDictObject>(encryptDict->GetValue("/CF")) : nullptr;
            auto* named = cf ? As<TqxPDFDictObject>(cf->GetValue(name)) : nullptr;
            if (!named) throw qxCstPDFDoc::EUnsupportedSecurityHandler(Unsupported("/Standard without crypt filter " + name));
            method = MethodOfCFM(NameText(*named, "/CFM"), "/Standard");
        }
        // Parameters first: deleting /Filter moves the later entries.
        if (paramsList && paramsList->Count() > 0)
            paramsList->Delete(0);
        else if (paramsIndex >= 0 && (!filters || filters->Count() <= 1))
            dict.Delete(paramsIndex);
        if (filters && filters->Count() > 1)
            filters->Delete(0);
        else
            dict.Delete(dict.IndexOf("/Filter"));
        return method;
    }
    if (!decryptor_->EncryptMetadata() && NameText(dict, "/Type") == "/Metadata") return TqxCryptMethod::Identity;
    return std::nullopt;
}

void TqxDocumentSecurity::DecryptStreamWith(TMemoryStream& data, const TqxPDFIndirectObject& object,
                                            TqxCryptMethod method) const {
    if (decryptor_ && method != TqxCryptMethod::Identity && data.Size() > 0)
        decryptor_->DecryptStream(data, object.ObjectNumber, object.GenerationNumber, method);
}

}  // namespace qx
