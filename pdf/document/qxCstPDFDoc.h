// The document component: loads one PDF document, holds its model, saves it.
// A facade over its parts: the model (TqxDocumentModel, qxDocumentModel.h),
// the loader that reads a file into it (TqxDocumentLoader, qxDocumentLoader.h),
// the security state (TqxDocumentSecurity, qxDocumentSecurity.h), the model
// reader (TqxModelReader, qxModelReader.h) and the writer of one save
// (TqxDocumentWriter, qxDocumentWriter.h). The document drives them:
//   qxCstPDFDoc.cpp            construction, state, reset, load driver, password
//   qxCstPDFDoc_Outlines.cpp   outlines rebuilt at every save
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
#include "qxDocumentLoader.h"
#include "qxDocumentModel.h"
#include "qxDocumentSecurity.h"
#include "qxModelReader.h"
#include "qxObjectArena.h"
#include "qxObjectList.h"
#include "qxObjectTextBuilder.h"
#include "qxPDFCrypt.h"
#include "qxPDFObjects.h"
#include "qxPDFParsers.h"
#include "qxPDFTypes.h"

namespace qx {

class TqxCustomPDFDocument;

enum class TqxNeedAppearances : uint8_t { naTrue = 0, naFalse = 1, naKeep = 2 };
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

// Holds the objects a load creates. The document's first base, so that it
// goes after the model and every member.
class TqxObjectArenaHolder {
protected:
    std::unique_ptr<TqxObjectArena> objectArena_;
};

// The document: a facade over its model (inherited, so that its parts keep
// their names), the loader that reads a file into it, its security state and
// the writer that saves it.
class TqxCustomPDFDocument : private TqxObjectArenaHolder, public TqxComponent, public TqxDocumentModel {
public:
    TqxCustomPDFDocument();
    ~TqxCustomPDFDocument() override;
    TqxCustomPDFDocument(const TqxCustomPDFDocument&) = delete;
    TqxCustomPDFDocument& operator=(const TqxCustomPDFDocument&) = delete;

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
    bool WasRepaired() const { return loader_->Repairing(); }
    bool IsOwner() const { return security_->IsOwner(); }
    TqxPDFEncryptionSettings& Encryption() { return security_->Settings(); }
    TqxPDFViewerPreferences& ViewerPreferences() { return *Catalog->ViewerPreferences; }
    bool ShowSetupDialog() const { return showSetupDialog_; }
    void SetShowSetupDialog(bool v) { showSetupDialog_ = v; }
    TqxBaseDlg* SetupDialog() const { return setupDialog_; }
    void SetSetupDialog(TqxBaseDlg* dialog) { setupDialog_ = dialog; }
    TqxEMailInfo& EMailInfo() { return *eMailInfo_; }
    void SetEMailInfo(std::unique_ptr<TqxEMailInfo> info) { eMailInfo_ = std::move(info); }
    bool EMailAfterSave() const { return eMailAfterSave_; }
    void SetEMailAfterSave(bool v) { eMailAfterSave_ = v; }
    TqxPDFInfo& DocInfo() { return *Information; }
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

    // ---- security (the security state's, qxDocumentSecurity.h)
    // Checks the password against the loaded file's /Encrypt dictionary; the
    // reader decrypts with what the check gives.
    bool CheckPassword(const std::string& password);
    bool IsEncryptionEnabled() const { return security_->Settings().Enabled(); }
    // How the loaded (or loading) file is encrypted; raises for a handler this
    // document cannot decrypt. Empty Handler for a file without encryption.
    TqxSecurityHandlerInfo SecurityHandler() const;
    static TqxSecurityHandlerInfo ReadSecurityHandler(const TqxPDFDictObject& encryptDictionary) {
        return TqxDocumentSecurity::ReadSecurityHandler(encryptDictionary);
    }
    static std::string_view CryptMethodName(TqxCryptMethod method) {
        return TqxDocumentSecurity::CryptMethodName(method);
    }
    static std::string GenerateOwnerPassword() { return TqxDocumentSecurity::GenerateOwnerPassword(); }

    // ---- text strings (TqxPDFInfo's)
    static std::string TextStringBytes(const std::u16string& text) { return TqxPDFInfo::TextStringBytes(text); }
    std::u16string DecodeTextString(const std::string& token) const { return TqxPDFInfo::DecodeTextString(token); }
    static std::u16string TextOfString(const TqxPDFStringObject& string) { return TqxPDFInfo::TextOfString(string); }

    // ---- the parts behind the facade (the model's members are inherited)
    // The reading state of the last load; objects can be read from the file
    // only while it is open (IsReading).
    const TqxDocumentLoader& Loader() const { return *loader_; }
    // A loader that reads into this document's model and reports to its
    // events; each load makes its own.
    std::unique_ptr<TqxDocumentLoader> MakeLoader();
    const TqxDocumentSecurity& Security() const { return *security_; }

    // ---- names of the model's values (qxDocumentModel.h)
    // The page mode and layout names of the catalog; unknown names give pmNone / plNone.
    static TqxPageMode PageModeOfName(std::string_view name) { return qx::PageModeOfName(name); }
    static TqxPageLayout PageLayoutOfName(std::string_view name) { return qx::PageLayoutOfName(name); }
    static std::string_view NameOfPageMode(TqxPageMode mode) { return qx::NameOfPageMode(mode); }
    static std::string_view NameOfPageLayout(TqxPageLayout layout) { return qx::NameOfPageLayout(layout); }
    static uint8_t GetFieldKind(std::string_view fieldType, int32_t fieldFlags) {
        return TqxModelReader::GetFieldKind(fieldType, fieldFlags);
    }

    // ---- outlines (qxCstPDFDoc_Outlines.cpp)
    // Rebuilds the outline tree as new objects into saveObjects (the objects
    // of one save) and points the catalog's /Outlines at its root; items
    // without a number get one from ObjectStore.
    void BuildOutlines(TqxPDFObjectStore& saveObjects);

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
    // The whole load once the file is open: parse, password, model.
    void ReadOpenedFile(TStream& input);
    // Starts the load over in repair mode, keeping the open input.
    void RestartForRepair();
    // What reading a file reports, raised as the document's events.
    TqxLoadEvents ReadingEvents();

    // ---- outlines rebuilt at every save (qxCstPDFDoc_Outlines.cpp)
    std::unique_ptr<TqxPDFIndirectReference> BuildOutlineItem(TqxPDFObjectStore& saveObjects, TqxPDFOutline* parent,
                                                              TqxPDFOutline* prev, int& count,
                                                              std::unique_ptr<TqxPDFIndirectReference>& last,
                                                              TqxPDFOutline* item);
    bool TargetsUnwrittenPage(const TqxPDFObject& dest);

    // The security state and the loader of the last load, fresh for each load.
    std::unique_ptr<TqxDocumentSecurity> security_;
    std::unique_ptr<TqxDocumentLoader> loader_;
    std::vector<std::string> warnings_;   // see Warnings
    bool structureOnly_ = false;          // see SetStructureOnly
    size_t writerRunBytes_ = size_t{1} << 19;  // see SetWriterRunBytes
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
    TqxCompression compression_;
};

}  // namespace qx
