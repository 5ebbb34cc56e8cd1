// The document component: loads one PDF document, holds its model, saves it
// through the writer (TqxDocumentWriter, qxDocumentWriter.h).
// One class, implemented across several files named for what they do:
//   qxCstPDFDoc.cpp            construction, state, reset, load and save drivers
//   qxCstPDFDoc_XRef.cpp       cross-reference and trailer reading, object streams
//   qxCstPDFDoc_Repair.cpp     the index of a damaged file rebuilt from its objects
//   qxCstPDFDoc_Loading.cpp    object loading (offsets, indirect objects, reference walk)
//   qxCstPDFDoc_Security.cpp   password check on load
//   qxCstPDFDoc_CryptFilters.cpp the /Encrypt dictionary read: handler, methods, streams' own crypt filters
//   qxCstPDFDoc_Model.cpp      catalog, page tree, destinations, names
//   qxCstPDFDoc_Info.cpp       TqxPDFInfo, text-string encoding
//   qxCstPDFDoc_Outlines.cpp   outline reading and rebuilding
//   qxCstPDFDoc_Form.cpp       interactive form reading
//   qxCstPDFDoc_Save.cpp       the save driver, handing the model to one TqxDocumentWriter per save
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "qxCstPDFDocErrors.h"
#include "qxObjectArena.h"
#include "qxObjectList.h"
#include "qxObjectTextBuilder.h"
#include "qxPDFCrypt.h"
#include "qxPDFObjects.h"
#include "qxPDFParsers.h"
#include "qxPDFTypes.h"
#include "qxXRefIndex.h"

namespace qx {

class TqxCustomPDFDocument;

// An object found by LoadArray or LoadDict. Owner holds the indirect object it
// belongs to when that was read from the file and not kept; otherwise the
// object belongs to the store or to the value it was found in.
template <class T>
struct TqxLoaded {
    T* Object = nullptr;
    std::unique_ptr<TqxPDFIndirectObject> Owner;
    bool WrongKind = false;  // something else was found, and passed over
};

enum class TqxNeedAppearances : uint8_t { naTrue = 0, naFalse = 1, naKeep = 2 };
enum class TqxPageMode : uint8_t { pmNone, pmUseOutlines, pmUseThumbs, pmFullScreen, pmUseAttachments };
enum class TqxPageLayout : uint8_t { plNone, plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TqxMeasurementUnit : uint8_t { muPixels, muPoints, muInches, muMM, muTwips };
enum class TqxMergeOption : uint8_t { moIncludeOutlines, moIncludeFormFields, moRenameLikeNameFields };

// A small set over TqxMergeOption.
class TqxMergeOptions {
public:
    TqxMergeOptions() = default;
    TqxMergeOptions(std::initializer_list<TqxMergeOption> options) {
        for (auto o : options) Include(o);
    }
    void Include(TqxMergeOption o) { bits_ |= Bit(o); }
    void Exclude(TqxMergeOption o) { bits_ &= static_cast<uint8_t>(~Bit(o)); }
    bool Contains(TqxMergeOption o) const { return (bits_ & Bit(o)) != 0; }
    bool operator==(const TqxMergeOptions&) const = default;

private:
    static uint8_t Bit(TqxMergeOption o) { return static_cast<uint8_t>(1u << static_cast<unsigned>(o)); }
    uint8_t bits_ = 0;
};

// The settings dialog shown before a save. The engine has no user interface:
// a caller may supply one; without it the default dialog accepts at once.
class TqxBaseDlg {
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    virtual ~TqxBaseDlg() = default;
    // Shows the dialog for the document and returns its modal result.
    virtual int Execute(TqxCustomPDFDocument& document) = 0;
};

// E-mail settings held for the (unbuilt) mail-after-save feature.
struct TqxEMailInfo {
    std::string Recipient;
    std::string Subject;
    std::string Body;
};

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

// ---------------------------------------------------------------------------
// Document information (the /Info dictionary) with its eight standard entries.
// It holds plain text: a saved file gets its entries encrypted by the writer.
class TqxPDFInfo {
public:
    TqxPDFInfo();

    TqxPDFDictObject& InfoDict() { return *infoDict_; }
    const TqxPDFDictObject& InfoDict() const { return *infoDict_; }
    // Takes over the file's information dictionary.
    void SetInfoDict(std::unique_ptr<TqxPDFDictObject> dict);

    std::u16string Title() const;
    std::u16string Author() const;
    std::u16string Subject() const;
    std::u16string Keywords() const;
    std::u16string Creator() const;
    std::u16string Producer() const;
    std::string CreationDate() const;
    std::string ModDate() const;

    void SetTitle(const std::u16string& value);
    void SetAuthor(const std::u16string& value);
    void SetSubject(const std::u16string& value);
    void SetKeywords(const std::u16string& value);
    void SetCreator(const std::u16string& value);
    void SetProducer(const std::u16string& value);
    void SetCreationDate(const std::string& value);
    void SetModDate(const std::string& value);

    // Whether key holds a text string one of the setters stored; the writer
    // writes those as literal strings, and every other value as it is.
    bool IsSetText(std::string_view key) const { return setKeys_.count(std::string(key)) != 0; }

private:
    // Stores a value as a text string (UTF-16BE after its marker) under key.
    void StoreText(std::string_view key, const std::u16string& value);

    std::unique_ptr<TqxPDFDictObject> infoDict_;
    std::set<std::string> setKeys_;  // see IsSetText
    std::u16string title_, author_, subject_, keywords_, creator_, producer_;
    std::string creationDate_, modDate_;
};

// ---------------------------------------------------------------------------
// Outline item: an indirect object (its own copy of the item's dictionary, or
// none) linked into a tree. Owns its first child and its next sibling.
class TqxPDFOutline : public TqxPDFIndirectObject {
public:
    TqxPDFOutline(TqxCustomPDFDocument& document, int32_t documentID, int32_t objectNumber,
                  uint16_t generationNumber, std::unique_ptr<TqxPDFObject> value);
    ~TqxPDFOutline() override;

    TqxCustomPDFDocument& Document;
    bool Closed = false;
    TqxPDFOutline* Parent = nullptr;              // not owned
    std::unique_ptr<TqxPDFOutline> FirstChild;    // owned
    TqxPDFOutline* Prev = nullptr;                // not owned
    std::unique_ptr<TqxPDFOutline> Next;          // owned
};

// The font of a form field's default appearance.
struct TqxFontInfo {
    std::string ResourceName;                    // such as /Helv
    std::unique_ptr<TqxPDFObject> FontReference; // copy of the /DR font entry
    std::string FontName;                        // platform font description
    int FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    double Size = 0;
    std::string ColorText;                       // such as " 0 0 1 rg"
    // A copy of everything but Size (the platform font keeps the size).
    std::unique_ptr<TqxFontInfo> Copy() const;
};

// One field of the interactive form, as the form features see it.
struct TqxAcroFormField {
    TqxPDFObjectStore* ObjectStore = nullptr;     // not owned
    TqxPDFIndirectObject* FieldObject = nullptr;  // not owned
    std::string FullName;
    std::string FieldValue;
    std::string DefaultValue;
    uint8_t Kind = 4;  // 0 push button, 1 radio, 2 check box, 3 text, 4 choice/other, 5 signature
    std::unique_ptr<TqxFontInfo> FontInfo;
    bool ReadOnly = false;
    int32_t AnnotFlags = 0;
    bool Multiline = false;
    int32_t MaxLen = 0;
    std::vector<std::string> Options;
    int32_t FieldFlags = 0;
    uint8_t Quadding = 0;
};

// The objects of one page (GetPageObjects): copies that the list owns, keyed
// like the object store.
class TqxPageObjectList : public TqxObjectList {
public:
    // Adds the object under key and keeps it; returns it.
    TqxPDFObject* Adopt(int32_t key, std::unique_ptr<TqxPDFObject> object);

private:
    std::vector<std::unique_ptr<TqxPDFObject>> owned_;
};

// ---------------------------------------------------------------------------
class TqxComponent {
public:
    virtual ~TqxComponent() = default;
    const std::string& About() const { return about_; }
    const std::string& Version() const { return version_; }
    // Both are fixed texts: setting them changes nothing.
    void SetAbout(const std::string&) {}
    void SetVersion(const std::string&) {}

private:
    std::string about_ = "Tolbrek Ombraset PDF engine";
    std::string version_ = "2.5";
};

class TqxCustomPDFDocument : public TqxComponent {
public:
    TqxCustomPDFDocument();
    ~TqxCustomPDFDocument() override;
    TqxCustomPDFDocument(const TqxCustomPDFDocument&) = delete;
    TqxCustomPDFDocument& operator=(const TqxCustomPDFDocument&) = delete;

private:
    // Holds the objects a load creates. Declared before every other member,
    // so that it goes after all of them.
    std::unique_ptr<TqxObjectArena> objectArena_;

public:

    // ---- events (raised only when assigned)
    std::function<void(TqxCustomPDFDocument& sender, std::string& password, bool& continueTrying, int tries)> OnPassword;
    std::function<void(TqxCustomPDFDocument& sender, const std::string& message)> OnStatusMessage;
    std::function<void(TqxCustomPDFDocument& sender, const std::string& warning)> OnWarning;
    std::function<void(TqxCustomPDFDocument& sender, int percentage)> OnIOProgress;
    std::function<void(TqxCustomPDFDocument& sender)> OnBeginRead;
    std::function<void(TqxCustomPDFDocument& sender)> OnEndRead;

    // ---- properties
    bool OpenAfterSave() const { return openAfterSave_; }
    void SetOpenAfterSave(bool v) { openAfterSave_ = v; }
    TqxMergeOptions MergeOptions() const { return mergeOptions_; }
    void SetMergeOptions(TqxMergeOptions v) { mergeOptions_ = v; }
    TqxMeasurementUnit MeasurementUnit() const { return measurementUnit_; }
    void SetMeasurementUnit(TqxMeasurementUnit v) { measurementUnit_ = v; }
    TqxPDFVersion PDFVersion() const { return pdfVersion_; }
    void SetPDFVersion(TqxPDFVersion v) { pdfVersion_ = v; }
    int PageCount() const { return static_cast<int>(PageList.size()); }
    TqxPageMode PageMode() const { return pageMode_; }
    void SetPageMode(TqxPageMode v) { pageMode_ = v; }
    TqxPageLayout PageLayout() const { return pageLayout_; }
    void SetPageLayout(TqxPageLayout v) { pageLayout_ = v; }
    const std::string& Filename() const { return filename_; }
    void SetFilename(const std::string& name);
    const std::string& WorkFileName() const { return workFileName_; }
    bool IsLoaded() const { return isLoaded_; }
    bool IsEncrypted() const { return isEncrypted_; }
    // What the last load repaired or guessed, each once, in the order met
    // (each was also raised as OnWarning).
    const std::vector<std::string>& Warnings() const { return warnings_; }
    // Whether the last load had to rebuild the cross-reference data.
    bool WasRepaired() const { return repairing_; }
    bool IsOwner() const;
    TqxPDFEncryptionSettings& Encryption() { return *encryption_; }
    TqxPDFViewerPreferences& ViewerPreferences() { return *Catalog->ViewerPreferences; }
    bool ShowSetupDialog() const { return showSetupDialog_; }
    void SetShowSetupDialog(bool v) { showSetupDialog_ = v; }
    TqxBaseDlg* SetupDialog() const { return setupDialog_; }
    void SetSetupDialog(TqxBaseDlg* dialog) { setupDialog_ = dialog; }
    TqxEMailInfo& EMailInfo() { return *eMailInfo_; }
    void SetEMailInfo(std::unique_ptr<TqxEMailInfo> info) { eMailInfo_ = std::move(info); }
    bool EMailAfterSave() const { return eMailAfterSave_; }
    void SetEMailAfterSave(bool v) { eMailAfterSave_ = v; }
    TqxPDFInfo& DocInfo() { return *docInfo_; }
    int32_t DocumentID() const { return documentID_; }

    // ---- load and save drivers
    bool LoadFromFile(const std::string& fileName);
    // For checking a file's structure only: later loads read the cross-reference
    // data, the security handler, the catalog and the page tree, and check that
    // every object listed at an offset starts there; nothing else is parsed,
    // and strings stay as they stand in the file (not decrypted). Such a
    // document is for questions about its structure (pages, encryption), not
    // for saving.
    void SetStructureOnly(bool structureOnly) { structureOnly_ = structureOnly; }
    bool TryPassword(const std::string& password);
    void ReadDocument();
    void ResetDocument();
    void SaveToFile(const std::string& fileName, TqxNeedAppearances mode);
    void SetNeedAppearances(TqxNeedAppearances mode);
    int ExecuteSetupDialog();
    void SetCompression(int filter, int level);
    const TqxCompression& Compression() const { return compression_; }

    // ---- virtual operations
    virtual std::unique_ptr<TqxPageObjectList> GetPageObjects(int pageNumber);
    virtual void FreeDocument();
    virtual void CollectObjects(TqxPageObjectList& list, TqxPDFObject* object);
    virtual void InitDocument();

    // ---- security (qxCstPDFDoc_Security.cpp)
    bool CheckPassword(const std::string& password);
    bool IsEncryptionEnabled() const;
    // How the loaded (or loading) file is encrypted; raises for a handler this
    // document cannot decrypt. Empty Handler for a file without encryption.
    TqxSecurityHandlerInfo SecurityHandler() const;
    static TqxSecurityHandlerInfo ReadSecurityHandler(const TqxPDFDictObject& encryptDictionary);
    static std::string_view CryptMethodName(TqxCryptMethod method);
    // The owner password given to a file opened with its user password only:
    // a fixed word, the local date and time (yyyymmddhhnnss) and a random number.
    static std::string GenerateOwnerPassword();

    // ---- text strings (qxCstPDFDoc_Info.cpp)
    // The bytes of a text string: the FE FF marker, then the text in UTF-16BE.
    static std::string TextStringBytes(const std::u16string& text);
    std::u16string DecodeTextString(const std::string& token) const;
    // The text a string object holds: a hex string through HexToWideText, a
    // literal string as UTF-16BE after an FE FF marker, else in the code page.
    static std::u16string TextOfString(const TqxPDFStringObject& string);

    // ---- document state, owned by the component and freed by FreeDocument
    std::unique_ptr<TqxPDFObjectStore> ObjectStore;
    std::vector<TqxPDFIndirectObject*> PageList;  // entries belong to ObjectStore
    std::unique_ptr<TqxPDFCatalog> Catalog;
    std::unique_ptr<TqxPDFTrailer> Trailer;
    TqxXRefIndex XRefIndex;  // where each object of the input is now
    std::unique_ptr<TqxPDFObject> PendingID;
    std::unique_ptr<TqxPDFStreamReader> Reader;
    std::unique_ptr<TqxPDFStreamReader> ObjectStreamReader;  // while one object stream is read
    std::unique_ptr<TqxPDFOutline> OutlineRoot;
    // Named destinations in collection order: name text and its destination.
    std::vector<std::pair<std::string, std::unique_ptr<TqxPDFObject>>> NamedDestinations;
    std::unique_ptr<std::vector<std::unique_ptr<TqxAcroFormField>>> FormFields;
    std::unique_ptr<TqxPDFDecrypt> Decryptor;

    // ---- cross-reference reading (qxCstPDFDoc_XRef.cpp)
    void ParseFile(TStream& fileStream);
    // Reads the sections along /Prev from offset into XRefIndex, newest first.
    void ReadXRefChain(int64_t offset);
    // Each returns the section's /Prev, or -1.
    int64_t ReadXRefSection(int64_t offset);
    int64_t ReadXRefStream(int64_t offset, bool followPrev);
    std::unique_ptr<TMemoryStream> DecodePNGPrediction(TStream& source, int columns);
    static uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c);
    void ReadObjectStreams();

    // ---- object loading (qxCstPDFDoc_Loading.cpp)
    int64_t GetObjectOffset(int32_t objectNumber) const;
    // The indirect object at the reader's position, with its stream data;
    // when expectedNumber is given, an object of another number there means
    // the cross-reference data is wrong.
    std::unique_ptr<TqxPDFIndirectObject> ReadIndirectObject(std::optional<int32_t> expectedNumber = std::nullopt);
    void LoadReferencedObjects(TqxPDFObject* object);
    void LoadArrayReferences(TqxPDFArrayObject* array);
    void LoadDictReferences(TqxPDFDictObject* dict);
    void LoadReference(TqxPDFIndirectReference* reference);
    std::unique_ptr<TqxPDFObject> LoadObjectCopy(TqxPDFIndirectReference* reference);
    std::unique_ptr<TqxPDFObject> ResolveObjectCopy(TqxPDFObject* object);

private:
    // ---- reading helpers (qxCstPDFDoc_XRef.cpp, qxCstPDFDoc_Loading.cpp, qxCstPDFDoc_Security.cpp)
    class ReferenceWalker;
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
    // The index and trailer values of a damaged file, from its objects (qxCstPDFDoc_Repair.cpp).
    void RebuildXRef();
    void FindCatalogIfMissing(const std::vector<int64_t>& candidates);
    // The whole load once the file is open: parse, password, model.
    void ReadOpenedFile(TStream& input);
    // Starts the load over in repair mode, keeping the open input.
    void RestartForRepair();
    void TakeTrailerValues(const TqxPDFDictObject& dict);
    void ReadFileIdentifier();
    std::unique_ptr<TMemoryStream> DecodeXRefStreamData(TqxPDFStreamObject& stream);
    void ReadObjectStream(int32_t number, std::vector<TqxPDFObject*>& toWalk, bool& infoTaken);
    std::unique_ptr<TMemoryStream> ObjectStreamData(int32_t number, int64_t& count, int64_t& first);
    // The object numbers object stream `number` lists, in order.
    std::vector<int64_t> ObjectStreamMembers(int32_t number);
    std::unique_ptr<TqxPDFIndirectObject> ParseIndirectObject(std::optional<int32_t> expectedNumber = std::nullopt);
    void AttachStreamData(TqxPDFIndirectObject& object, int64_t dataPosition, bool keepData = true);
    // Counts bytes parsed from the input file; see the definition.
    void CountInputRead(int64_t bytes);
    // Lets go of the input file and of everything that only locates objects in it.
    void CloseInputFile();
    std::unique_ptr<TqxPDFObject> ResolveCopy(TqxPDFObject* object, int depth, int& referencesLeft);
    void CheckSecurityHandler() const;
    // A stream whose data the reader does not decrypt with the file's stream
    // method gives its own (Identity: none), and loses its /Crypt filter;
    // nullopt for every other stream.
    std::optional<TqxCryptMethod> TakeStreamCryptFilter(TqxPDFDictObject& dict);
    void DecryptStreamWith(TMemoryStream& data, const TqxPDFIndirectObject& object, TqxCryptMethod method) const;

    bool parseStarted_ = false;           // a parse began since the last reset
    bool repairing_ = false;              // the index is rebuilt from the objects; damage is passed over
    bool hasObjectStreamEntries_ = false; // the index places an object in an object stream
    std::vector<std::string> warnings_;   // see Warnings
    std::vector<int32_t> pageCandidates_; // a rebuilt file's objects that name /Page, in file order
    bool structureOnly_ = false;          // see SetStructureOnly
    // The mapped input of the last load: the data of its streams refers to
    // these bytes (except decrypted data), so they stay until the document
    // is freed.
    std::unique_ptr<TMappedFileStream> mappedInput_;
    int64_t inputReadSinceRelease_ = 0;
    bool objectStreamsPending_ = false;   // encrypted: read once a password is accepted
    std::set<int64_t> xrefOffsetsRead_;   // cross-reference sections read, against /Prev cycles
    std::vector<bool> numbersReadFromFile_;  // by object number: references already read at their offsets

public:

    // ---- document model (qxCstPDFDoc_Model.cpp)
    void ReadDocumentModel();
    void ReadPageTree(int32_t objectNumber, const TqxPDFDictObject* inherited);
    void ReadDests(int32_t objectNumber);
    void ReadDests(TqxPDFDictObject& dests);
    void ReadNames(int32_t objectNumber);
    void ReadNames(TqxPDFDictObject& names);
    void ReadNameTree(TqxPDFDictObject& node);
    std::unique_ptr<TqxPDFObject> FindNamedDestination(const std::string& name) const;
    // Follow references to an array or a dictionary (keep: add objects read
    // from the file to the store). Another kind is passed over with a
    // warning, as other readers pass it over: the entry is not interpreted,
    // and stays in the file as it was.
    TqxLoaded<TqxPDFArrayObject> LoadArray(TqxPDFObject* object, bool keep);
    TqxLoaded<TqxPDFDictObject> LoadDict(TqxPDFObject* object, bool keep);
    // Copies of the string or name an object is or refers to; another kind
    // is passed over likewise.
    std::unique_ptr<TqxPDFStringObject> LoadString(TqxPDFObject* object);
    std::unique_ptr<TqxPDFNameObject> LoadName(TqxPDFObject* object);
    // The page mode and layout names of the catalog; unknown names give pmNone / plNone.
    static TqxPageMode PageModeOfName(std::string_view name);
    static TqxPageLayout PageLayoutOfName(std::string_view name);
    static std::string_view NameOfPageMode(TqxPageMode mode);
    static std::string_view NameOfPageLayout(TqxPageLayout layout);

    // ---- outlines (qxCstPDFDoc_Outlines.cpp)
    void ReadOutlines(TqxPDFDictObject& catalog);
    // Rebuilds the outline tree as new objects into saveObjects (the objects
    // of one save) and points the catalog's /Outlines at its root; items
    // without a number get one from ObjectStore.
    void BuildOutlines(TqxPDFObjectStore& saveObjects);
    std::unique_ptr<TqxPDFObject> ResolveOutlineDest(TqxPDFObject& value);
    void PrepareOutlineAction(TqxPDFDictObject& action);
    // The stored object, or the object read from the file, counted and stored.
    TqxPDFIndirectObject* LoadObject(int32_t objectNumber);

    // ---- interactive form (qxCstPDFDoc_Form.cpp)
    void ReadAcroForm(int32_t objectNumber);
    // `form` is the catalog record's AcroForm dictionary, which becomes an
    // indirect object of the store.
    void ReadAcroForm(TqxPDFDictObject& form);
    static uint8_t GetFieldKind(std::string_view fieldType, int32_t fieldFlags);
    void ReadFieldValue(TqxAcroFormField& field, TqxPDFDictObject& fieldDict);
    void ReadFieldOptions(TqxAcroFormField& field, TqxPDFDictObject& fieldDict);
    std::unique_ptr<TqxFontInfo> ReadFieldFont(const std::string& appearance, const TqxPDFDictObject* fonts);

    // ---- save driver (qxCstPDFDoc_Save.cpp)
    // About how many bytes of object text each of the writer's threads builds
    // before the output takes them: more uses more memory, fewer makes the
    // threads meet more often (see qxDocumentWriter_Batches.cpp). At least 1.
    void SetWriterRunBytes(size_t bytes) { writerRunBytes_ = std::max<size_t>(bytes, 1); }
    // Checks the complete file before it takes the target's place, while it
    // is being flushed to disk; raising refuses it. A new file gets the
    // permission bits newFileMode under the umask; a file replaced keeps its own.
    using TqxVerifyOutput = std::function<void(const std::string& writtenFile)>;
    void SaveToFile(const std::string& fileName, TqxNeedAppearances mode, const TqxVerifyOutput& verify,
                    unsigned newFileMode = 0666);
    // Writes the whole document into an open stream (the writer behind
    // SaveToFile). Before the writer starts, the information gets the
    // producer's name and the outline tree is rebuilt (BuildOutlines); the
    // writer then numbers the stored objects and, encrypted, sets the
    // trailer's /ID (see TqxWriterModel).
    void SaveToStream(TStream& output);
    // The name a save writes to: ".pdf" is appended unless the extension is ".pdf" in any case.
    static std::string SaveFileName(const std::string& fileName);

protected:
    void Status(const std::string& message) { if (OnStatusMessage) OnStatusMessage(*this, message); }
    void Warning(const std::string& message);
    void Progress(int percentage) { if (OnIOProgress) OnIOProgress(*this, percentage); }

private:
    size_t writerRunBytes_ = size_t{1} << 19;  // see SetWriterRunBytes

    // ---- document model (qxCstPDFDoc_Model.cpp)
    void TakeOverInfoDictionary();
    // Each object a cross-reference entry places at an offset must begin
    // there with its own number, generation and "obj"; EPDFFileCorruptedError otherwise.
    void CheckObjectHeaders();
    void ReadPageTreeOf(const TqxPDFDictObject& catalog);
    void ReadCatalogEntries(TqxPDFDictObject& catalog);
    void KeepOtherCatalogEntries(TqxPDFDictObject& catalog);
    void ReadPageTreeNode(int32_t objectNumber, const TqxPDFDictObject* inherited,
                          std::vector<int32_t>& visitedNodes, int depth);
    std::string_view PageTreeNodeKind(TqxPDFDictObject& node, int32_t objectNumber);
    int32_t KidObjectNumber(TqxPDFObject* kid, int32_t parentNumber);
    void ReadNamesDests(TqxPDFDictObject& names);
    void AddNamedDestination(const std::string& name, TqxPDFObject* value);
    // Object n of generation 0: the stored one, or one read from its offset
    // that `fresh` then owns; none when neither exists.
    TqxPDFIndirectObject* FetchObject(int32_t objectNumber, std::unique_ptr<TqxPDFIndirectObject>& fresh);
    TqxPDFObject* FollowReferences(TqxPDFObject* object, bool keep, std::unique_ptr<TqxPDFIndirectObject>& owner);
    // FetchObject, counted; its value must be a dictionary.
    TqxPDFDictObject* FetchCountedDict(int32_t objectNumber, std::unique_ptr<TqxPDFIndirectObject>& fresh);
    // The warning for an object of another kind than the reading expects.
    void PassOver(const TqxPDFObject& found, std::string_view expected, std::string_view where = "");

    // ---- outlines (qxCstPDFDoc_Outlines.cpp)
    std::unique_ptr<TqxPDFOutline> ReadOutlineItem(int32_t objectNumber, TqxPDFOutline* parent,
                                                   TqxPDFOutline* prev, int32_t& first, int32_t& next);
    std::unique_ptr<TqxPDFIndirectReference> BuildOutlineItem(TqxPDFObjectStore& saveObjects, TqxPDFOutline* parent,
                                                              TqxPDFOutline* prev, int& count,
                                                              std::unique_ptr<TqxPDFIndirectReference>& last,
                                                              TqxPDFOutline* item);
    bool TargetsUnwrittenPage(const TqxPDFObject& dest);
    void ResolveDestEntry(TqxPDFDictObject& dict, std::string_view key);

    // ---- interactive form (qxCstPDFDoc_Form.cpp)
    void ReadFormFields(TqxPDFDictObject& form);
    // Each field is read once however often it is listed (shared kids, loops):
    // visited holds the fields read so far, depth the kid's level.
    void ReadFormField(TqxAcroFormField* parent, const std::string& parentName, const std::string& appearance,
                       const TqxPDFDictObject* fonts, const TqxPDFIndirectReference& reference,
                       std::unordered_set<int32_t>& visited, int depth);

    int32_t documentID_ = 0;
    bool openAfterSave_ = false;
    TqxMergeOptions mergeOptions_{TqxMergeOption::moIncludeOutlines, TqxMergeOption::moIncludeFormFields};
    TqxMeasurementUnit measurementUnit_ = TqxMeasurementUnit::muPixels;
    TqxPDFVersion pdfVersion_{};
    TqxPageMode pageMode_ = TqxPageMode::pmNone;
    TqxPageLayout pageLayout_ = TqxPageLayout::plNone;
    std::string filename_;
    std::string workFileName_;
    bool isLoaded_ = false;
    bool isEncrypted_ = false;
    bool showSetupDialog_ = true;
    TqxBaseDlg* setupDialog_ = nullptr;
    bool eMailAfterSave_ = false;
    std::unique_ptr<TqxEMailInfo> eMailInfo_;
    std::unique_ptr<TqxPDFEncryptionSettings> encryption_;
    std::unique_ptr<TqxPDFInfo> docInfo_;
    TqxCompression compression_;
};

}  // namespace qx
