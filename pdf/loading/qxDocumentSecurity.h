// The security state of one document: how its file is encrypted, the
// password check on load with the decryptor it gives, and the encryption
// settings the next save applies.
//   qxDocumentSecurity.cpp               settings, password check, the owner password of a file opened as user
//   qxDocumentSecurity_CryptFilters.cpp  the /Encrypt dictionary read: handler, methods, streams' own crypt filters
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Stream.h"
#include "qxPDFCrypt.h"
#include "qxPDFObjects.h"

namespace qx {

// How a file is encrypted, as its /Encrypt dictionary says.
struct TqxSecurityHandlerInfo {
    std::string Handler;   // /Filter, such as /Standard; empty when the file is not encrypted
    int Version = 0;       // /V
    int Revision = 0;      // /R
    int KeyBits = 0;       // length of the file key
    TqxCryptMethod StringMethod = TqxCryptMethod::Identity;
    TqxCryptMethod StreamMethod = TqxCryptMethod::Identity;
    bool EncryptMetadata = true;
};

class TqxDocumentSecurity {
public:
    // Settings for a file written without encryption (40-bit, no passwords, off).
    TqxDocumentSecurity();
    ~TqxDocumentSecurity();

    // What the next save applies; a password check fills them from the file.
    TqxPDFEncryptionSettings& Settings() { return *settings_; }
    const TqxPDFEncryptionSettings& Settings() const { return *settings_; }

    // ---- the file's encryption
    // What an /Encrypt dictionary says; raises for a handler, revision or
    // method this handler cannot decrypt (it would decrypt to garbage).
    static TqxSecurityHandlerInfo ReadSecurityHandler(const TqxPDFDictObject& encryptDictionary);
    // The same for the file's resolved /Encrypt value, which must be a dictionary.
    static void CheckSecurityHandler(const TqxPDFObject* encrypt);
    static std::string_view CryptMethodName(TqxCryptMethod method);

    // ---- the password check
    // Checks password as owner, then as user password, against the file's
    // /Encrypt dictionary and the first string of its /ID. Makes a new
    // decryptor each time (also when it refuses). Opened as user, the
    // settings get a generated owner password and are locked.
    bool CheckPassword(const TqxPDFDictObject& encrypt, const TqxPDFArrayObject* fileId, const std::string& password);
    // The decryptor of the last check; none before one.
    const TqxPDFDecrypt* Decryptor() const { return decryptor_.get(); }
    // Whether the file was opened with its owner password (or is not encrypted).
    bool IsOwner() const;
    // The owner password given to a file opened with its user password only:
    // a fixed word, the local date and time (yyyymmddhhnnss) and a random number.
    static std::string GenerateOwnerPassword();

    // ---- streams that say how they are encrypted themselves
    // A stream whose data the reader does not decrypt with the file's stream
    // method gives its own (Identity: none), and loses its /Crypt filter;
    // nullopt for every other stream. encrypt is the file's /Encrypt value.
    std::optional<TqxCryptMethod> TakeStreamCryptFilter(TqxPDFDictObject& dict, const TqxPDFObject* encrypt) const;
    void DecryptStreamWith(TMemoryStream& data, const TqxPDFIndirectObject& object, TqxCryptMethod method) const;

private:
    std::unique_ptr<TqxPDFEncryptionSettings> settings_;
    std::unique_ptr<TqxPDFDecrypt> decryptor_;
};

}  // namespace qx
