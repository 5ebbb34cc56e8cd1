// Reads one PDF file into a model: the cross-reference data into an index
// (or, for a damaged file, the index rebuilt from the objects themselves),
// the trailer values, the objects kept in object streams, and any object the
// model reader asks for, with everything it references. The loader holds
// the reading state; the model holds what is read (its object store,
// trailer and information).
//   qxDocumentLoader.cpp         objects at their offsets, stream data, the reference walk and resolver
//   qxDocumentLoader_XRef.cpp    cross-reference tables and streams, trailer values, object streams
//   qxDocumentLoader_Repair.cpp  the index of a damaged file rebuilt from its objects
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Stream.h"
#include "qxDocumentModel.h"
#include "qxDocumentSecurity.h"
#include "qxPDFObjects.h"
#include "qxPDFParsers.h"
#include "qxXRefIndex.h"

namespace qx {

// What reading a file tells the document it reads for (each is called only when set).
struct TqxLoadEvents {
    // What was repaired or guessed; a progress message; how far the model is read.
    std::function<void(const std::string&)> Warning;
    std::function<void(const std::string&)> Status;
    std::function<void(int)> Progress;
    // The header's version, as soon as it is read.
    std::function<void(TqxPDFVersion)> HeaderRead;
    // Whether the file names an /Encrypt dictionary, once the trailer is read.
    std::function<void(bool)> EncryptionFound;
};

class TqxDocumentLoader {
public:
    // The loader reads into the model's store, trailer and information,
    // decrypts through the security state (once a password check has given
    // a decryptor), stores objects under documentID, and reports through
    // events; model and security outlive it.
    TqxDocumentLoader(TqxDocumentModel& model, const TqxDocumentSecurity& security, int32_t documentID,
                      TqxLoadEvents events);
    ~TqxDocumentLoader();
    TqxDocumentLoader(const TqxDocumentLoader&) = delete;
    TqxDocumentLoader& operator=(const TqxDocumentLoader&) = delete;

    // ---- the input
    // The mapped input of a load: the data of its streams refers to these
    // bytes (except decrypted data), so the loader keeps them until it goes.
    void KeepMappedInput(std::unique_ptr<TMappedFileStream> input);
    TMappedFileStream* MappedInput() const { return mappedInput_.get(); }
    // Gives the mapped input up, to a loader that reads it again (repair).
    std::unique_ptr<TMappedFileStream> TakeMappedInput();
    // Reads the file again from its objects themselves: the index is rebuilt
    // and damage in objects is passed over.
    void SetRepairing() { repairing_ = true; }
    bool Repairing() const { return repairing_; }
    // Reads only what a structure check needs (see the document's SetStructureOnly).
    void SetStructureOnly(bool structureOnly) { structureOnly_ = structureOnly; }
    // Whether a parse began (and left state behind, also when it failed).
    bool ParseStarted() const { return parseStarted_; }
    // Whether objects can still be read from the file: false before the
    // parse and once the model has been read.
    bool IsReading() const { return reader_ != nullptr; }

    // ---- the parse step of a load
    // The header, the cross-reference data, the trailer values and, when the
    // file is not encrypted, the object streams. Resolves /Encrypt.
    void ParseFile(TStream& fileStream);
    // Object streams of an encrypted file wait for the password.
    bool ObjectStreamsPending() const { return objectStreamsPending_; }
    void ReadObjectStreams();
    // Strings and stream data are decrypted from now on (none: not at all).
    void SetDecryptor(const TqxPDFDecrypt* decryptor);
    // Each object a cross-reference entry places at an offset must begin
    // there with its own number, generation and "obj"; EPDFFileCorruptedError otherwise.
    void CheckObjectHeaders();
    // The objects a rebuilt file names /Page, in file order.
    const std::vector<int32_t>& PageCandidates() const { return pageCandidates_; }
    // The reader goes once the model is read: every object needed is stored.
    void ReleaseReader() { reader_.reset(); }
    // Lets go of the input file and of everything that only locates objects in it.
    void CloseInputFile();
    // Counts bytes taken from the mapped input; see the definition.
    void CountInputRead(int64_t bytes);

    // ---- where objects are
    const TqxXRefIndex& Index() const { return xrefIndex_; }
    int64_t GetObjectOffset(int32_t objectNumber) const;
    // The trailer's /ID until the parse resolves it into the trailer.
    const TqxPDFObject* PendingID() const { return pendingID_.get(); }

    // ---- objects
    // The indirect object at offset, with its stream data; when
    // expectedNumber is given, an object of another number there means the
    // cross-reference data is wrong. None at offset 0 (no entry) or once the
    // file is closed.
    std::unique_ptr<TqxPDFIndirectObject> ReadIndirectObjectAt(int64_t offset,
                                                               std::optional<int32_t> expectedNumber = std::nullopt);
    // Everything object references, loaded into the store depth-first, each
    // object once, every visit counted in its UseCount.
    void LoadReferencedObjects(TqxPDFObject* object);
    void LoadArrayReferences(TqxPDFArrayObject* array);
    void LoadDictReferences(TqxPDFDictObject* dict);
    void LoadReference(TqxPDFIndirectReference* reference);
    // Object n of generation 0: the stored one, or one read from its offset
    // that `fresh` then owns; none when neither exists.
    TqxPDFIndirectObject* FetchObject(int32_t objectNumber, std::unique_ptr<TqxPDFIndirectObject>& fresh);

    // ---- the resolver: every reference the model follows goes through it.
    // One limit holds for all of them: no more than kMaxReferenceChain
    // references in a row, and values no deeper than that.
    // Follows object through references to a value that is none (counting
    // each target's use); objects read from the file are stored when keep,
    // else `owner` holds the last one read.
    TqxPDFObject* FollowReferences(TqxPDFObject* object, bool keep, std::unique_ptr<TqxPDFIndirectObject>& owner);
    // A copy of the value a reference names, through references to references.
    std::unique_ptr<TqxPDFObject> LoadObjectCopy(TqxPDFIndirectReference* reference);
    // A copy of object in which every reference is replaced by a copy of what it names.
    std::unique_ptr<TqxPDFObject> ResolveObjectCopy(TqxPDFObject* object);

    // The rows of PNG-predicted data (cross-reference streams) undone.
    static std::unique_ptr<TMemoryStream> DecodePNGPrediction(TStream& source, int columns);
    static uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c);

private:
    class ReferenceWalker;

    // ---- cross-reference reading (qxDocumentLoader_XRef.cpp)
    // Reads the sections along /Prev from offset into the index, newest first.
    void ReadXRefChain(int64_t offset);
    // Each returns the section's /Prev, or -1.
    int64_t ReadXRefSection(int64_t offset);
    int64_t ReadXRefStream(int64_t offset, bool followPrev);
    bool IsXRefKeywordAt(int64_t offset);
    bool IsDigitAt(int64_t offset);
    void EnterXRefSection(int64_t offset);
    void OfferXRefEntry(int64_t number, const TqxXRefEntry& entry);
    void SkipToDigit();
    // An entry of a classic table: its bytes and the first byte of its line end.
    static constexpr int kXRefEntryBytes = 19;
    struct TqxTableEntry {
        int64_t offset;
        int32_t generation;
        char type;  // 'n' or 'f'
    };
    TqxTableEntry ReadXRefEntry();
    void ReadXRefStreamEntries(TqxPDFStreamObject& stream,
                               const std::function<void(int64_t, const TqxXRefEntry&)>& take);
    void FinishXRefReading();
    void TakeTrailerValues(const TqxPDFDictObject& dict);
    void ReadFileIdentifier();
    std::unique_ptr<TMemoryStream> DecodeXRefStreamData(TqxPDFStreamObject& stream);
    void ReadObjectStream(int32_t number, std::vector<TqxPDFObject*>& toWalk, bool& infoTaken);
    std::unique_ptr<TMemoryStream> ObjectStreamData(int32_t number, int64_t& count, int64_t& first);
    // The object numbers object stream `number` lists, in order.
    std::vector<int64_t> ObjectStreamMembers(int32_t number);

    // ---- repair (qxDocumentLoader_Repair.cpp)
    // The index and trailer values of a damaged file, from its objects.
    void RebuildXRef();
    void FindCatalogIfMissing(const std::vector<int64_t>& candidates);

    // ---- objects (qxDocumentLoader.cpp)
    std::unique_ptr<TqxPDFIndirectObject> ParseIndirectObject(std::optional<int32_t> expectedNumber = std::nullopt);
    std::unique_ptr<TqxPDFIndirectObject> ReadIndirectObject(std::optional<int32_t> expectedNumber = std::nullopt);
    void AttachStreamData(TqxPDFIndirectObject& object, int64_t dataPosition, bool keepData = true);
    std::unique_ptr<TqxPDFObject> ResolveCopy(TqxPDFObject* object, int depth, int& referencesLeft);
    void Warning(const std::string& message);
    void Status(const std::string& message);

    TqxDocumentModel& model_;
    const TqxDocumentSecurity& security_;
    const int32_t documentID_;
    const TqxLoadEvents events_;
    // Declared first, so that it goes last: what was read refers to its bytes.
    std::unique_ptr<TMappedFileStream> mappedInput_;
    std::unique_ptr<TqxPDFStreamReader> reader_;
    std::unique_ptr<TqxPDFStreamReader> objectStreamReader_;  // while one object stream is read
    TqxXRefIndex xrefIndex_;  // where each object of the input is now
    std::unique_ptr<TqxPDFObject> pendingID_;
    bool parseStarted_ = false;           // a parse began
    bool repairing_ = false;              // the index is rebuilt from the objects; damage is passed over
    bool structureOnly_ = false;          // see SetStructureOnly
    bool hasObjectStreamEntries_ = false; // the index places an object in an object stream
    bool objectStreamsPending_ = false;   // encrypted: read once a password is accepted
    std::vector<int32_t> pageCandidates_; // a rebuilt file's objects that name /Page, in file order
    int64_t inputReadSinceRelease_ = 0;
    std::set<int64_t> xrefOffsetsRead_;   // cross-reference sections read, against /Prev cycles
    std::vector<bool> numbersReadFromFile_;  // by object number: references already read at their offsets
};

}  // namespace qx
