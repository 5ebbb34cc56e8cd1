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

// A failure whose kind the job knows when it happens.
class ELockFailure : public qx::Exception {
public:
    ELockFailure(TLockFailure kind, const std::string& message) : qx::Exception(message), Kind(kind) {}
    TLockFailure Kind;
};

// The document reports its load and its save each from 0 to 100, and not
// always rising; the caller sees one rising share of the whole job, the load
// taking the first part, the save the rest, the check the last step.
class TJobProgress {
public:
    explicit TJobProgress(const std::function<void(int)>& report) : report_(report) {}
    void Reading(int percent) { Report(percent * 40 / 100); }
    void Writing(int percent) { Report(40 + percent * 55 / 100); }
    void Done() { Report(100); }

private:
    void Report(int percent) {
        if (!report_ || percent <= reported_) return;
        reported_ = percent;
        report_(percent);
    }
    const std::function<void(int)>& report_;
    int reported_ = -1;
};

void LoadInput(qx::TqxPDFDocument& document, const std::string& inputFile) {
    try {
        if (!document.LoadFromFile(inputFile))
            throw ELockFailure(TLockFailure::NeedsPassword, "The document needs a password to open");
    } catch (const ELockFailure&) {
        throw;
    } catch (const qx::Exception& error) {
        throw ELockFailure(TLockFailure::Damaged, error.what());
    }
    if (document.IsEncrypted() && !document.IsOwner())
        throw ELockFailure(TLockFailure::AlreadyLocked,
                           "The document is already locked: it opens only as user, the owner password is needed "
                           "to lock it again");
}

void LockDocument(qx::TqxPDFDocument& document, const std::string& inputFile, const std::string& name,
                  const std::string& outputPath, TLockEncryption cipher, TJobProgress& progress,
                  std::vector<std::string>& warnings) {
    document.OnIOProgress = [&progress](qx::TqxCustomPDFDocument&, int percent) { progress.Reading(percent); };
    LoadInput(document, inputFile);
    warnings = document.Warnings();
    document.OnIOProgress = [&progress](qx::TqxCustomPDFDocument&, int percent) { progress.Writing(percent); };
    qx::TqxPDFEncryptionSettings& encryption = document.Encryption();
    encryption.SetEnabled(true);
    encryption.SetLevel(cipher == TLockEncryption::AES256 ? qx::TqxPDFEncryptionLevel::elAES256
                                                          : qx::TqxPDFEncryptionLevel::el128bit);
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
    progress.Done();
}

}  // namespace

TLockResult LockFile(const std::string& inputFile, const std::string& outputFolder, const TLockOptions& options) {
    TLockResult result;
    const std::string name = FileNamePart(inputFile);
    result.OutputPath = qx::TqxCustomPDFDocument::SaveFileName(OutputPathFor(outputFolder, name));
    auto fail = [&](TLockFailure kind, std::string reason) {
        result.Message = "Произошла ошибка. " + name + " не закрыт.";
        result.Failure = kind;
        result.Reason = reason.empty() ? "Unknown error" : std::move(reason);
    };
    qx::TqxPDFDocument document;
    document.SetShowSetupDialog(false);
    try {
        TJobProgress progress(options.OnProgress);
        LockDocument(document, inputFile, name, result.OutputPath, options.Encryption, progress, result.Warnings);
        result.Success = true;
        result.Message = name + " успешно закрыт.";
    } catch (const ELockFailure& error) {
        fail(error.Kind, error.what());
    } catch (const std::exception& error) {
        fail(TLockFailure::Internal, error.what());
    } catch (...) {
        fail(TLockFailure::Internal, "");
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
