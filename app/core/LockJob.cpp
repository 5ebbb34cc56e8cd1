// The lock job: load, switch on the standard security handler with the lock
// settings, set the title, save into the output folder, and check the written
// file before it replaces anything.
#include "LockJob.h"

#include <malloc.h>

#include "CodePage.h"
#include "OwnerPassword.h"
#include "qxPDFDoc.h"

namespace ferrask {

namespace {

std::string FileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leading and trailing blanks and control characters removed.
std::string Trimmed(const std::string& text) {
    auto blank = [](unsigned char c) { return c <= ' '; };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string OutputPathFor(const std::string& outputFolder, const std::string& name) {
    std::string folder = Trimmed(outputFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

// The written file must parse, open with the empty password as user only,
// and have every page. Its content is not needed for that, so stream data and
// strings are passed over rather than copied and decrypted.
void VerifyLockedFile(const std::string& writtenFile, int expectedPages) {
    qx::TqxPDFDocument check;
    check.SetShowSetupDialog(false);
    check.SetStructureOnly(true);
    if (!check.LoadFromFile(writtenFile))
        throw qx::Exception("The written file does not open with the empty user password");
    if (!check.IsEncrypted() || check.IsOwner())
        throw qx::Exception("The written file is not locked with the owner password");
    if (check.PageCount() != expectedPages)
        throw qx::Exception(qx::FormatMessage("The written file has %d pages", check.PageCount()) +
                            ", the input " + std::to_string(expectedPages));
}

void LockDocument(qx::TqxPDFDocument& document, const std::string& inputFile, const std::string& name,
                  const std::string& outputPath) {
    if (!document.LoadFromFile(inputFile))
        throw qx::Exception("The document does not open with the empty password");
    qx::TqxPDFEncryptionSettings& encryption = document.Encryption();
    encryption.SetEnabled(true);
    encryption.SetLevel(qx::TqxPDFEncryptionLevel::el128bit);
    encryption.SetOwnerPassword(LockOwnerPassword());
    encryption.SetUserPassword("");
    encryption.SetUserPermissions(qx::TqxUserPermissions());
    document.DocInfo().SetTitle(qx::Utf8ToWide(name));
    const int pages = document.PageCount();
    // Once written, the loaded document is no longer needed: it goes before
    // the check loads the written file, so that two documents never fill
    // memory at the same time.
    document.SaveToFile(outputPath, qx::TqxNeedAppearances::naKeep, [&document, pages](const std::string& writtenFile) {
        document.ResetDocument();
        VerifyLockedFile(writtenFile, pages);
    });
}

}  // namespace

TLockResult LockFile(const std::string& inputFile, const std::string& outputFolder) {
    TLockResult result;
    const std::string name = FileNamePart(inputFile);
    result.OutputPath = qx::TqxCustomPDFDocument::SaveFileName(OutputPathFor(outputFolder, name));
    try {
        qx::TqxPDFDocument document;
        document.SetShowSetupDialog(false);
        LockDocument(document, inputFile, name, result.OutputPath);
        result.Success = true;
        result.Message = name + " успешно закрыт.";
    } catch (const std::exception& error) {
        result.Message = "Произошла ошибка. " + name + " не закрыт.";
        result.Reason = error.what();
        if (result.Reason.empty()) result.Reason = "Unknown error";
    } catch (...) {
        result.Message = "Произошла ошибка. " + name + " не закрыт.";
        result.Reason = "Unknown error";
    }
    return result;
}

void PrepareProcessForLockJobs() {
    // A lock job frees a whole document, millions of small blocks, twice.
    // glibc's fast bins would keep them unmerged until one long pass over all
    // of them; merged as they are freed, the same work is clearly cheaper
    // (see make bench on many-objects.pdf).
    mallopt(M_MXFAST, 0);
}

}  // namespace ferrask
