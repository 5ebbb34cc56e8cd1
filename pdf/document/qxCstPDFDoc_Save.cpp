// The save driver: the settings dialog, the target name, the form's
// /NeedAppearances flag, an all-or-nothing write of the file, and the model
// handed to the writer.
#include <algorithm>
#include <future>

#include "AtomicFile.h"
#include "ShellOpen.h"
#include "qxCstPDFDoc.h"
#include "qxDocumentWriter.h"

namespace qx {

std::string TqxCustomPDFDocument::SaveFileName(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".pdf" ? fileName : fileName + ".pdf";
}

void TqxCustomPDFDocument::SaveToFile(const std::string& fileName, TqxNeedAppearances mode) {
    SaveToFile(fileName, mode, nullptr);
}

void TqxCustomPDFDocument::SaveToFile(const std::string& fileName, TqxNeedAppearances mode,
                                      const TqxVerifyOutput& verify, unsigned newFileMode) {
    if (ShowSetupDialog() && ExecuteSetupDialog() == TqxBaseDlg::mrCancel) return;
    const std::string name = SaveFileName(fileName);
    SetNeedAppearances(mode);
    Status(FormatMessage("Saving File %s", name));

    // The target (possibly the input itself) changes only by the final rename.
    TAtomicFileWriter file(name, newFileMode);
    SaveToStream(file.Stream());
    if (verify) {
        // The check reads the written bytes back from memory while the system
        // puts them on disk; a failed check wins over a failed flush.
        std::future<void> finished = std::async(std::launch::async, [&file] { file.Finish(); });
        verify(file.TemporaryName());
        finished.get();
    }
    file.Commit();

    if (OpenAfterSave()) ShellOpen(name);
    Status("Save Complete");
}

void TqxCustomPDFDocument::SaveToStream(TStream& output) {
    // What a save changes in the model before the writer starts.
    DocInfo().SetProducer(std::u16string(TqxDocumentWriter::Producer));
    Status("Building Outlines...");
    auto saveObjects = std::make_unique<TqxPDFObjectStore>();
    BuildOutlines(*saveObjects);

    const TqxWriterModel model{.Objects = *ObjectStore,
                               .Pages = PageList,
                               .Catalog = *Catalog,
                               .Info = *Information,
                               .Trailer = *Trailer,
                               .PageMode = pageMode_,
                               .PageLayout = pageLayout_,
                               .Encryption = security_->Settings(),
                               .Compression = compression_};
    TqxWriterEvents events;
    events.Status = [this](const std::string& message) { Status(message); };
    events.Progress = [this](int percentage) { Progress(percentage); };
    events.ObjectTextWritten = [this](int64_t bytes) { loader_->CountInputRead(bytes); };
    TqxDocumentWriter(model, std::move(saveObjects), std::move(events), writerRunBytes_).Write(output);
}

void TqxCustomPDFDocument::SetNeedAppearances(TqxNeedAppearances mode) {
    if (mode != TqxNeedAppearances::naTrue && mode != TqxNeedAppearances::naFalse) return;
    auto* form = As<TqxPDFDictObject>(ObjectStore->Resolve(Catalog->AcroForm.get()));
    if (form) form->SetBoolean("/NeedAppearances", mode == TqxNeedAppearances::naTrue);
}

int TqxCustomPDFDocument::ExecuteSetupDialog() {
    // The engine has no dialog of its own: without a supplied one, the settings stand.
    return setupDialog_ ? setupDialog_->Execute(*this) : TqxBaseDlg::mrOk;
}

void TqxCustomPDFDocument::SetCompression(int filter, int level) {
    compression_.Enabled = true;
    compression_.Filter = filter;
    compression_.Level = level;
}

}  // namespace qx
