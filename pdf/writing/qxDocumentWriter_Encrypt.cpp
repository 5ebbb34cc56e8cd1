// The /Encrypt dictionary of a save: the standard security handler's values
// of the save's encryptor.
#include "qxDocumentWriter.h"
#include "qxHexText.h"

namespace qx {

namespace {

// Wraps the bytes' hex digits in angle brackets and marks the string as hex, so the binary key
// values are written as a hex string token.
std::unique_ptr<TqxPDFStringObject> HexString(const std::string& bytes) {
    return std::make_unique<TqxPDFStringObject>("<" + BytesToHex(bytes) + ">", true);
}

// The AES-256 handler: one crypt filter, AES-256 for strings and streams.
void AddAES256Entries(TqxPDFDictObject& dict, const TqxPDFEncryption& encryptor) {
    dict.AddInteger("/V", 5);
    dict.AddInteger("/R", 6);
    // This /Length counts bits; the crypt filter's /Length below counts bytes, and 32 bytes are
    // the same 256 bits.
    dict.AddInteger("/Length", 256);
    auto filter = std::make_unique<TqxPDFDictObject>();
    filter->AddName("/AuthEvent", "/DocOpen");
    filter->AddName("/CFM", "/AESV3");
    filter->AddInteger("/Length", 32);
    auto filters = std::make_unique<TqxPDFDictObject>();
    filters->AddValue("/StdCF", std::move(filter));
    dict.AddValue("/CF", std::move(filters));
    // Streams and strings both go through the single /StdCF filter defined above.
    dict.AddName("/StmF", "/StdCF");
    dict.AddName("/StrF", "/StdCF");
    const TqxAES256Entries& entries = encryptor.AES256Entries();
    dict.AddValue("/O", HexString(entries.O));
    dict.AddValue("/U", HexString(entries.U));
    dict.AddValue("/OE", HexString(entries.OE));
    dict.AddValue("/UE", HexString(entries.UE));
    // /P comes from the same encryptor whose entries supply /Perms.
    dict.AddInteger("/P", encryptor.GetPermissionValue());
    dict.AddValue("/Perms", HexString(entries.Perms));
}

}  // namespace

// The standard handler's values of the encryptor; the trailer takes the
// file identifier it was made with.
std::unique_ptr<TqxPDFDictObject> TqxDocumentWriter::BuildEncryptDictionary() {
    // encryptor_ must be set, because it is dereferenced without a check.
    const TqxPDFEncryption& encryptor = *encryptor_;
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddName("/Filter", "/Standard");
    if (encryptor.Level() == TqxPDFEncryptionLevel::elAES256) {
        AddAES256Entries(*dict, encryptor);
    } else {
        // Any level other than AES-256 and 40-bit gets the 128-bit values: 40-bit writes /V 1, /R
        // 2, /Length 40, and the rest write /V 2, /R 3, /Length 128.
        bool is40 = encryptor.Level() == TqxPDFEncryptionLevel::el40bit;
        dict->AddValue("/O", HexString(encryptor.GetOwnerKey()));
        dict->AddValue("/U", HexString(encryptor.GetUserKey()));
        dict->AddInteger("/P", encryptor.GetPermissionValue());
        dict->AddInteger("/V", is40 ? 1 : 2);
        dict->AddInteger("/R", is40 ? 2 : 3);
        dict->AddInteger("/Length", is40 ? 40 : 128);
    }

    // Both trailer ID entries are the encryptor's file identifier, the one its keys were made
    // with, and any earlier trailer ID is replaced.
    std::string fileId = "<" + BytesToHex(encryptor.GetFileId()) + ">";
    model_.Trailer.ID = std::make_unique<TqxPDFArrayObject>();
    model_.Trailer.ID->Add(std::make_unique<TqxPDFStringObject>(fileId, true));
    model_.Trailer.ID->Add(std::make_unique<TqxPDFStringObject>(fileId, true));
    return dict;
}

}  // namespace qx
