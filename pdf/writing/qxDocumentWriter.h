// The writer of one save: turns the document's model into a complete new PDF
// file. Every object is rebuilt as text from the object model and renumbered;
// the catalog (1), the information dictionary (2) and a one-level page tree
// (3) are built fresh; one classic cross-reference table and the trailer
// follow. Implemented in:
//   qxDocumentWriter.cpp         file layout, root objects, table and trailer
//   qxDocumentWriter_Encrypt.cpp the /Encrypt dictionary
//   qxDocumentWriter_Text.cpp    the text of values and streams (TqxObjectTextBuilder)
//   qxDocumentWriter_Batches.cpp numbered objects turned into text on two threads
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Stream.h"
#include "qxObjectTextBuilder.h"
#include "qxPDFCrypt.h"
#include "qxPDFObjects.h"
#include "qxPDFTypes.h"
#include "qxWriteOnlyFilter.h"

namespace qx {

// Of the model (qxDocumentModel.h); the writer only reads them.
class TqxPDFInfo;
enum class TqxPageMode : uint8_t;
enum class TqxPageLayout : uint8_t;

// What a save writes: the document's model, as references into the document.
// The writer changes it in two ways only: each stored object gets the number
// it is written under (NewObjectNumber), and an encrypted save gives the
// trailer the file identifier (/ID) it wrote, which later saves keep. The
// rest is read, on the calling thread or through const views.
struct TqxWriterModel {
    TqxPDFObjectStore& Objects;                        // NewObjectNumber set
    const std::vector<TqxPDFIndirectObject*>& Pages;   // objects of Objects
    const TqxPDFCatalog& Catalog;
    const TqxPDFInfo& Info;
    TqxPDFTrailer& Trailer;                            // ID set when encrypted
    TqxPageMode PageMode;
    TqxPageLayout PageLayout;
    const TqxPDFEncryptionSettings& Encryption;
    TqxCompression Compression;
};

// What a save reports, always on the calling thread; each may be empty.
struct TqxWriterEvents {
    std::function<void(const std::string& message)> Status;
    std::function<void(int percentage)> Progress;
    // Bytes of object text put out: stream data that may point into the
    // mapped input, which the document can then give back.
    std::function<void(int64_t bytes)> ObjectTextWritten;
};

// One save: the output buffer, the objects made for it, its encryptor, the
// cross-reference offsets and the object numbering are its own, and go with it.
class TqxDocumentWriter {
public:
    // The numbers of the objects every written file begins with.
    static constexpr int32_t CatalogObjectNumber = 1;
    static constexpr int32_t InfoObjectNumber = 2;
    static constexpr int32_t PagesObjectNumber = 3;  // the one-level page tree
    // The /Producer every saved file names.
    static constexpr std::u16string_view Producer = u"Tolbrek Ombraset V2.5";

    // One writer per save. The encryptor is made here, from the settings as
    // they stand now, when they are on. saveObjects holds the objects made
    // for this save alone (the rebuilt outline items); they are written after
    // the stored ones. runBytes: see TqxCustomPDFDocument::SetWriterRunBytes.
    TqxDocumentWriter(const TqxWriterModel& model, std::unique_ptr<TqxPDFObjectStore> saveObjects,
                      TqxWriterEvents events, size_t runBytes);
    ~TqxDocumentWriter();
    TqxDocumentWriter(const TqxDocumentWriter&) = delete;
    TqxDocumentWriter& operator=(const TqxDocumentWriter&) = delete;

    // Writes the whole file into output; call once.
    void Write(TStream& output);

    // ---- small text builders
    static std::string DictEntryText(const std::string& key, const std::string& valueText);
    static std::string ReferenceText(int32_t number);
    static std::string ObjectHeaderText(int32_t number);
    static std::string WrapDict(const std::string& entries);
    static std::string WrapObject(int32_t number, const std::string& body);
    static std::string FormatXRefEntry(int64_t offset, int32_t generation, char kind);
    // The same appended to out.
    static void AppendXRefEntry(std::string& out, int64_t offset, int32_t generation, char kind);

private:
    void Status(const std::string& message) const { if (events_.Status) events_.Status(message); }
    void Progress(int percentage) const { if (events_.Progress) events_.Progress(percentage); }

    // The steps of Write (qxDocumentWriter.cpp).
    int32_t NextObjectNumber() { return ++objectCounter_; }
    void NumberObjects();
    void WriteHeader();
    void WriteRootObjects();
    // The text builder over the stores and the save's encryptor.
    TqxObjectTextBuilder TextBuilder() const;
    std::string ObjectToText(int32_t objectNumber, const TqxPDFObject* object) const;
    std::string InfoDictText() const;
    std::string KeptCatalogEntriesText() const;
    void WritePagesAndObjects();
    // The /Encrypt dictionary of the file; the trailer gets its /ID
    // (qxDocumentWriter_Encrypt.cpp).
    std::unique_ptr<TqxPDFDictObject> BuildEncryptDictionary();
    void WriteXRefAndTrailer();
    void WriteObjectText(const std::string& text);

    // The numbered objects of both stores, in store order (qxDocumentWriter_Batches.cpp).
    struct TqxTextBatch;
    struct TqxObjectsToWrite;
    struct TqxStoredProgress;
    void WriteNumberedObjects();
    void WriteTextBatch(const TqxObjectsToWrite& objects, TqxStoredProgress& progress, const TqxTextBatch& batch);

    const TqxWriterModel model_;
    const TqxWriterEvents events_;
    const size_t runBytes_;
    // Made from the settings when the writer is; the only thing that
    // encrypts what is written. Null when the file is written without
    // encryption.
    const std::unique_ptr<const TqxPDFEncryption> encryptor_;
    const std::unique_ptr<TqxPDFObjectStore> saveObjects_;
    std::unique_ptr<TqxWriteOnlyFilter> output_;  // during Write
    std::vector<int64_t> xrefOffsets_;            // of objects 1, 2, ... as written
    int32_t objectCounter_ = PagesObjectNumber;
};

}  // namespace qx
