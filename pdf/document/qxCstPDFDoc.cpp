// The document component: construction, the document state and its reset,
// the load driver, and the page object collection.
#include "qxCstPDFDoc.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>

#include "qxAES.h"
#include "qxObjectHelpers.h"

namespace qx {

namespace {

// Every document instance takes the next number; objects read for it carry it.
std::mutex documentCounterLock;
int32_t documentCounter = 100;

int32_t NextDocumentID() {
    std::lock_guard<std::mutex> guard(documentCounterLock);
    return ++documentCounter;
}

// The name itself when its file-name part has an extension, else the name + ".pdf".
std::string WithPdfExtension(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    size_t dot = fileName.rfind('.');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? fileName : fileName + ".pdf";
}

bool FileExists(const std::string& fileName) {
    std::error_code error;
    return std::filesystem::exists(fileName, error) && !std::filesystem::is_directory(fileName, error);
}

}  // namespace

TqxCustomPDFDocument::TqxCustomPDFDocument() {
    measurementUnit_ = TqxMeasurementUnit::muPixels;
    eMailInfo_ = std::make_unique<TqxEMailInfo>();
    InitDocument();
    showSetupDialog_ = true;
    mergeOptions_ = {TqxMergeOption::moIncludeOutlines, TqxMergeOption::moIncludeFormFields};
}

TqxCustomPDFDocument::~TqxCustomPDFDocument() {
    eMailInfo_.reset();
    FreeDocument();
}

void TqxCustomPDFDocument::InitDocument() {
    if (!objectArena_) objectArena_ = std::make_unique<TqxObjectArena>();
    documentID_ = NextDocumentID();
    isLoaded_ = false;
    workFileName_.clear();
    Clear();
    security_ = std::make_unique<TqxDocumentSecurity>();
    compression_ = TqxCompression{};
    pdfVersion_ = TqxPDFVersion::pvPDF14;
    warnings_.clear();
    loader_ = MakeLoader();
}

TqxLoadEvents TqxCustomPDFDocument::ReadingEvents() {
    TqxLoadEvents events;
    events.Warning = [this](const std::string& message) { Warning(message); };
    events.Status = [this](const std::string& message) { Status(message); };
    events.Progress = [this](int percentage) { Progress(percentage); };
    events.HeaderRead = [this](TqxPDFVersion version) { SetPDFVersion(version); };
    events.EncryptionFound = [this](bool encrypted) { isEncrypted_ = encrypted; };
    return events;
}

std::unique_ptr<TqxDocumentLoader> TqxCustomPDFDocument::MakeLoader() {
    return std::make_unique<TqxDocumentLoader>(*this, *security_, DocumentID(), ReadingEvents());
}

void TqxCustomPDFDocument::FreeDocument() {
    ObjectStore.reset();
    OutlineRoot.reset();
    NamedDestinations.clear();
    PageList.clear();
    Trailer.reset();
    Catalog.reset();
    Information.reset();
    // The reader refers to the decryptor: it goes first.
    if (loader_) loader_->CloseInputFile();
    security_.reset();
    compression_ = TqxCompression{};
    // Last: the objects freed above may refer to the bytes of its input.
    loader_.reset();
}

void TqxCustomPDFDocument::ResetDocument() {
    // Objects of the last load may be held by anything the reset frees: their
    // arena goes after all of that.
    const std::unique_ptr<TqxObjectArena> previousArena = std::move(objectArena_);
    objectArena_ = std::make_unique<TqxObjectArena>();
    // A reset during a load: the load goes on in the fresh arena.
    TqxObjectArena::ReplaceCurrent(previousArena.get(), objectArena_.get());
    FreeDocument();
    InitDocument();
}

void TqxCustomPDFDocument::SetFilename(const std::string& name) {
    if (name.empty()) {
        filename_.clear();
        return;
    }
    filename_ = name;
    LoadFromFile(name);
}

bool TqxCustomPDFDocument::LoadFromFile(const std::string& fileName) {
    // A failed parse leaves partial state behind although nothing was loaded.
    if (isLoaded_ || loader_->ParseStarted()) ResetDocument();
    workFileName_ = WithPdfExtension(fileName);
    if (!FileExists(workFileName_))
        throw qxCstPDFDoc::EFileNotFound(FormatMessage("%s File Not Found", workFileName_));
    if (filename_.empty()) filename_ = workFileName_;

    // The whole file is mapped (or read) and closed at once: objects are then
    // parsed from memory, where jumping between offsets costs nothing. A
    // structure check reads little of it and goes through the reader's window.
    std::unique_ptr<TStream> file;
    if (structureOnly_)
        file = std::make_unique<TFileStream>(workFileName_, TFileStream::TMode::fmOpenRead);
    else
        file = TMappedFileStream::OpenWhole(workFileName_);
    if (auto* mapped = dynamic_cast<TMappedFileStream*>(file.get())) {
        file.release();
        loader_->KeepMappedInput(std::unique_ptr<TMappedFileStream>(mapped));
    }
    TStream& input = loader_->MappedInput() ? *loader_->MappedInput() : *file;
    // Everything the load creates is the document's until the next reset.
    TqxArenaScope arenaScope(objectArena_.get());
    // The readers work on these bytes: they are released before the bytes go.
    try {
        try {
            ReadOpenedFile(input);
        } catch (const Exception& error) {
            // A damaged file is read again from its objects themselves. When
            // the repaired read fails too, the first reason is the one to
            // give. A structure check is for our own output: it never repairs.
            // (A password dialog that gave up has let go of the input.)
            // Nor does data that does not decrypt: the cross-reference data is not at fault.
            if (structureOnly_ || (!loader_->MappedInput() && !file) || dynamic_cast<const EAESDecryptError*>(&error))
                throw;
            const std::exception_ptr strictError = std::current_exception();
            const std::string reason = error.what();
            RestartForRepair();
            Warning("cross-reference table rebuilt (" + reason + ")");
            try {
                ReadOpenedFile(loader_->MappedInput() ? *loader_->MappedInput() : *file);
            } catch (const Exception&) {
                std::rethrow_exception(strictError);
            }
        }
    } catch (...) {
        // A parse may have got through before the model failed: nothing is loaded.
        isLoaded_ = false;
        loader_->CloseInputFile();
        throw;
    }
    loader_->CloseInputFile();
    return isLoaded_;
}

void TqxCustomPDFDocument::ReadOpenedFile(TStream& input) {
    loader_->SetStructureOnly(structureOnly_);
    loader_->ParseFile(input);
    isLoaded_ = true;
    if (!isEncrypted_) {
        ReadDocument();
    } else if (OnPassword) {
        std::string password;
        bool continueTrying = true;
        int tries = 0;
        bool accepted = false;
        do {
            OnPassword(*this, password, continueTrying, tries);
            if (continueTrying)
                accepted = TryPassword(password);
            else
                ResetDocument();
            ++tries;
        } while (!accepted && continueTrying);
    } else if (!TryPassword("")) {
        // Without a handler nobody can supply the password: nothing is loaded.
        ResetDocument();
    }
}

void TqxCustomPDFDocument::RestartForRepair() {
    std::unique_ptr<TMappedFileStream> input = loader_->TakeMappedInput();
    const std::string workFileName = workFileName_;
    const std::string fileName = filename_;
    ResetDocument();
    loader_->KeepMappedInput(std::move(input));
    workFileName_ = workFileName;
    filename_ = fileName;
    loader_->SetRepairing();
}

void TqxCustomPDFDocument::Warning(const std::string& message) {
    if (std::find(warnings_.begin(), warnings_.end(), message) != warnings_.end()) return;
    warnings_.push_back(message);
    if (OnWarning) OnWarning(*this, message);
}

bool TqxCustomPDFDocument::CheckPassword(const std::string& password) {
    // The reader decrypts with the decryptor the check leaves, also when it raises.
    struct TAttach {
        TqxDocumentLoader& loader;
        const TqxDocumentSecurity& security;
        ~TAttach() { loader.SetDecryptor(security.Decryptor()); }
    } attach{*loader_, *security_};
    const auto& encrypt = static_cast<const TqxPDFDictObject&>(*Trailer->Encrypt);
    return security_->CheckPassword(encrypt, Trailer->ID.get(), password);
}

TqxSecurityHandlerInfo TqxCustomPDFDocument::SecurityHandler() const {
    auto* dict = Trailer && Trailer->Encrypt ? As<TqxPDFDictObject>(Trailer->Encrypt.get()) : nullptr;
    return dict ? ReadSecurityHandler(*dict) : TqxSecurityHandlerInfo();
}

bool TqxCustomPDFDocument::TryPassword(const std::string& password) {
    if (!isEncrypted_) return true;
    if (!CheckPassword(password)) return false;
    if (loader_->ObjectStreamsPending()) loader_->ReadObjectStreams();
    ReadDocument();
    return true;
}

void TqxCustomPDFDocument::ReadDocument() {
    if (OnBeginRead) OnBeginRead(*this);
    const TqxLoadEvents events = ReadingEvents();
    TqxModelReader reader(*this, *loader_, DocumentID(), events, structureOnly_);
    reader.Read();
    if (!structureOnly_) {
        pageMode_ = reader.PageMode();
        pageLayout_ = reader.PageLayout();
    }
    isLoaded_ = true;
    Status(FormatMessage("Document read complete. Pages read = %d", PageCount()));
    if (OnEndRead) OnEndRead(*this);
}

std::unique_ptr<TqxPageObjectList> TqxCustomPDFDocument::GetPageObjects(int pageNumber) {
    if (pageNumber < 1 || pageNumber > PageCount())
        throw qxCstPDFDoc::EInvalidPageError(FormatMessage("Invalid page number (%d)", pageNumber));
    auto result = std::make_unique<TqxPageObjectList>();
    TqxPDFIndirectObject* page = PageList[static_cast<size_t>(pageNumber - 1)];
    TqxPDFIndirectObject* stored = ObjectStore->Find(page);
    if (!stored) return result;
    TqxPDFObject* value = result->Adopt(
        MakeObjectKey(stored->DocumentID, stored->ObjectNumber, stored->GenerationNumber), stored->Clone());
    CollectObjects(*result, static_cast<TqxPDFIndirectObject*>(value)->Value.get());
    return result;
}

// Every object the value reaches through the store, each once, without
// following references to other pages. Walked with its own stack.
void TqxCustomPDFDocument::CollectObjects(TqxPageObjectList& list, TqxPDFObject* object) {
    std::vector<TqxPDFObject*> pending{object};
    while (!pending.empty()) {
        TqxPDFObject* current = pending.back();
        pending.pop_back();
        if (!current) continue;
        // Members are pushed in reverse so that they are visited in order.
        switch (current->ObjectType()) {
            case TqxPDFObjectType::otArray: {
                auto& items = static_cast<TqxPDFArrayObject*>(current)->Items;
                for (auto it = items.rbegin(); it != items.rend(); ++it) pending.push_back(it->get());
                break;
            }
            case TqxPDFObjectType::otDict: {
                auto& entries = static_cast<TqxPDFDictObject*>(current)->Entries;
                for (auto it = entries.rbegin(); it != entries.rend(); ++it) pending.push_back(it->Value.get());
                break;
            }
            case TqxPDFObjectType::otStream:
                pending.push_back(static_cast<TqxPDFStreamObject*>(current)->Dict.get());
                break;
            case TqxPDFObjectType::otIndirectReference: {
                auto* ref = static_cast<TqxPDFIndirectReference*>(current);
                int32_t key = MakeObjectKey(ref->DocumentID, ref->ObjectNumber, ref->GenerationNumber);
                if (list.IndexOfKey(key) >= 0) break;
                TqxPDFIndirectObject* stored = ObjectStore->Find(ref);
                if (!stored) break;
                auto* valueDict = As<TqxPDFDictObject>(stored->Value.get());
                auto* type = valueDict ? As<TqxPDFNameObject>(valueDict->GetValue("/Type")) : nullptr;
                if (type && type->Value == "/Page") break;  // other pages are not followed
                auto* clone = static_cast<TqxPDFIndirectObject*>(list.Adopt(key, stored->Clone()));
                pending.push_back(clone->Value.get());
                break;
            }
            default: break;
        }
    }
}

TqxPDFObject* TqxPageObjectList::Adopt(int32_t key, std::unique_ptr<TqxPDFObject> object) {
    TqxPDFObject* raw = object.get();
    Add(key, raw);
    owned_.push_back(std::move(object));
    return raw;
}

}  // namespace qx
