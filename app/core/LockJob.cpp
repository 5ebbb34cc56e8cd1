// The lock job: load, switch on the standard security handler with the lock
// settings, set the title, save into the output folder, and check the written
// file before it replaces anything.
#include "LockJob.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CodePage.h"
#include "OutputFolder.h"
#include "OutputPath.h"
#include "OwnerPassword.h"
#include "qxPDFDoc.h"

namespace ferrask {

namespace {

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

// A failure whose kind the job knows when it happens; one raised in place of
// the engine's keeps where the engine's arose.
class ELockFailure : public qx::Exception {
public:
    ELockFailure(TLockFailure kind, const std::string& message) : qx::Exception(message), Kind(kind) {}
    ELockFailure(TLockFailure kind, const std::string& message, const qx::Exception& cause)
        : ELockFailure(kind, message) {
        AddLocationOf(cause);
    }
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

std::string FullPath(const std::string& path) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

// Why a file cannot be opened for reading, in the system's words.
std::string UnreadableReason(const std::string& fileName) {
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = errno;
    if (handle >= 0) ::close(handle);
    return "Cannot open file \"" + FullPath(fileName) + "\". " + std::strerror(handle >= 0 ? EIO : error);
}

void LoadInput(qx::TqxPDFDocument& document, const std::string& inputFile) {
    try {
        if (!document.LoadFromFile(inputFile))
            throw ELockFailure(TLockFailure::NeedsPassword, "needs a password to open");
    } catch (const ELockFailure&) {
        throw;
    } catch (const qx::qxCstPDFDoc::EFileNotFound&) {
        throw ELockFailure(TLockFailure::InputUnreadable, UnreadableReason(document.WorkFileName()));
    } catch (const qx::EFOpenError&) {
        throw ELockFailure(TLockFailure::InputUnreadable, UnreadableReason(document.WorkFileName()));
    } catch (const qx::qxCstPDFDoc::EUnsupportedSecurityHandler& error) {
        throw ELockFailure(TLockFailure::UnsupportedEncryption,
                           std::string("encrypted in a way this program cannot open: ") + error.what(), error);
    } catch (const qx::Exception& error) {
        throw ELockFailure(TLockFailure::Damaged, error.what(), error);
    }
    if (document.IsEncrypted() && !document.IsOwner())
        throw ELockFailure(TLockFailure::AlreadyLocked,
                           "already locked: it opens only as user, the owner password is needed to lock it again");
}

// Replacing a file that has other names would leave those names with the
// unlocked content, which the user would take for locked.
void RefuseSharedFileInPlace(const struct stat& input, const std::string& outputPath, bool force) {
    struct stat output {};
    if (::stat(outputPath.c_str(), &output) != 0) return;
    const bool inPlace = output.st_dev == input.st_dev && output.st_ino == input.st_ino;
    if (inPlace && input.st_nlink > 1 && !force)
        throw ELockFailure(TLockFailure::HardLinks,
                           "the file has " + std::to_string(input.st_nlink) +
                               " names (hard links): locking it in place would leave the other names unlocked");
}

// The kind of a failure the operating system reported.
TLockFailure KindOfSystemError(int error) {
    switch (error) {
        case ENOSPC: case EDQUOT: case EFBIG: return TLockFailure::NoSpace;
        case EACCES: case EPERM: case EROFS: return TLockFailure::NoPermission;
        case ENOENT: case ENOTDIR: return TLockFailure::FolderMissing;
        default: return TLockFailure::Internal;
    }
}

void LockDocument(qx::TqxPDFDocument& document, const std::string& inputFile, const std::string& name,
                  const std::string& outputFolder, const std::string& outputPath, const TLockOptions& options,
                  TJobProgress& progress, std::vector<std::string>& warnings) {
    document.OnIOProgress = [&progress](qx::TqxCustomPDFDocument&, int percent) { progress.Reading(percent); };
    LoadInput(document, inputFile);
    warnings = document.Warnings();
    struct stat input {};
    if (::stat(document.WorkFileName().c_str(), &input) != 0)
        throw ELockFailure(TLockFailure::InputUnreadable, UnreadableReason(document.WorkFileName()));
    RefuseSharedFileInPlace(input, outputPath, options.Force);
    TOutputFolderClaim folder(outputFolder);

    document.OnIOProgress = [&progress](qx::TqxCustomPDFDocument&, int percent) { progress.Writing(percent); };
    qx::TqxPDFEncryptionSettings& encryption = document.Encryption();
    encryption.SetEnabled(true);
    encryption.SetLevel(options.Encryption == TLockEncryption::AES256 ? qx::TqxPDFEncryptionLevel::elAES256
                                                          : qx::TqxPDFEncryptionLevel::el128bit);
    encryption.SetOwnerPassword(LockOwnerPassword());
    encryption.SetUserPassword("");
    encryption.SetUserPermissions(qx::TqxUserPermissions());
    document.DocInfo().SetTitle(qx::Utf8ToWide(name));
    const int pages = document.PageCount();
    // Once written, the loaded document is no longer needed: it goes before
    // the check loads the written file, so that two documents never fill
    // memory at the same time.
    document.SaveToFile(
        outputPath, qx::TqxNeedAppearances::naKeep,
        [&document, pages](const std::string& writtenFile) {
            document.ResetDocument();
            VerifyLockedFile(writtenFile, pages);
        },
        input.st_mode & 0777);
    folder.Keep();
    progress.Done();
}

}  // namespace

TLockResult LockFile(const std::string& inputFile, const std::string& outputFolder, const TLockOptions& options) {
    TLockResult result;
    const std::string name = FileNamePart(inputFile);
    const std::string shownName = options.DisplayName.empty() ? name : options.DisplayName;
    const std::string folder = OutputFolderFor(outputFolder, options.Subfolder);
    result.OutputPath = OutputPathFor(inputFile, outputFolder, options.Subfolder);
    auto fail = [&](TLockFailure kind, std::string reason) {
        result.Message = FailedMessage(shownName);
        result.Failure = kind;
        result.Reason = reason.empty() ? "Unknown error" : std::move(reason);
    };
    qx::TqxPDFDocument document;
    document.SetShowSetupDialog(false);
    try {
        TJobProgress progress(options.OnProgress);
        LockDocument(document, inputFile, name, folder, result.OutputPath, options, progress, result.Warnings);
        result.Success = true;
        result.Message = LockedMessage(shownName);
    } catch (const ELockFailure& error) {
        fail(error.Kind, error.what());
        // Every failure of reading the input arrives here, with where it arose.
        // Any other is of writing or checking the output, whose offsets would
        // point into a file the user never sees.
        result.FailedObject = error.ObjectNumber();
        result.FailedOffset = error.Offset();
    } catch (const qx::Exception& error) {
        fail(KindOfSystemError(error.SystemError()), error.what());
    } catch (const std::exception& error) {
        fail(TLockFailure::Internal, error.what());
    } catch (...) {
        fail(TLockFailure::Internal, "");
    }
    return result;
}

std::string LockedMessage(const std::string& name) { return name + " успешно закрыт."; }

std::string FailedMessage(const std::string& name) { return "Произошла ошибка. " + name + " не закрыт."; }

void PrepareProcessForLockJobs() {
    // A lock job frees a whole document, millions of small blocks, twice.
    // glibc's fast bins would keep them unmerged until one long pass over all
    // of them; merged as they are freed, the same work is clearly cheaper
    // (see make bench on many-objects.pdf).
    mallopt(M_MXFAST, 0);
}

}  // namespace ferrask
