// The lock job: one Qt-free function that the window's run button and pdflock share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrask {

// Why a lock job failed, for callers that explain it in their own words.
enum class TLockFailure {
    None,           // locked
    Damaged,        // not a PDF, or damaged beyond repair
    NeedsPassword,  // opens only with a password
    AlreadyLocked,  // opens as user only: the owner password is needed to lock it again
    Internal,       // anything else
    NoSpace,         // the disk (or the user's quota) is full
    NoPermission,    // the system refused to create or replace a file or folder
    FolderMissing,   // the output folder cannot be made: a file is in its way
    SameOutput,      // another file of the same batch already goes to this output path
    HardLinks,       // locking in place would leave the file's other names unlocked
    InputUnreadable, // the input file is missing or cannot be read
    UnsupportedEncryption,  // encrypted by a handler or method that cannot be opened here
};

// The cipher of the locked file: RC4 with a 128-bit key (revision 3, read
// by every viewer), or AES with a 256-bit key (revision 6, PDF 2.0).
enum class TLockEncryption { RC4_128, AES256 };

struct TLockOptions {
    // Called from the job's thread with the share of the work done, 0 to 100,
    // never falling.
    std::function<void(int percent)> OnProgress;
    // Lock in place a file that has other names (hard links) too: this name
    // gets the locked copy, the others keep the unlocked file.
    bool Force = false;
    // A path below the output folder, taken as it is (not trimmed): where a
    // mirrored tree puts the file.
    std::string Subfolder;
    // The name the message shows; the input's file name when empty.
    std::string DisplayName;
    TLockEncryption Encryption = TLockEncryption::RC4_128;
};

// What one lock job reports.
struct TLockResult {
    bool Success = false;
    // The text shown to the user (UTF-8): "<name> успешно закрыт." or
    // "Произошла ошибка. <name> не закрыт."
    std::string Message;
    // Why it failed, in English, for callers that may show it; empty on success.
    std::string Reason;
    // Where the locked file was (or would have been) written.
    std::string OutputPath;
    TLockFailure Failure = TLockFailure::None;
    // What the reading repaired or guessed, in English; the file was locked
    // (or failed) all the same.
    std::vector<std::string> Warnings;
    // Where in the input the failure arose, when the engine knew: the number
    // of the object being read and the byte offset. Not part of Reason.
    std::optional<int32_t> FailedObject;
    std::optional<int64_t> FailedOffset;
};

// Locks inputFile into outputFolder, both as the user typed them: the output
// keeps the input's file name. The folder is trimmed once (see OutputPath.h),
// created when missing, and written to; a failure leaves no folder it created.
// A new output gets the input's mode under the umask; a replaced file keeps
// its mode, owner and group.
TLockResult LockFile(const std::string& inputFile, const std::string& outputFolder,
                     const TLockOptions& options = {});

// The messages the window shows, for callers that report a file the job did not run for.
std::string LockedMessage(const std::string& name);
std::string FailedMessage(const std::string& name);

// Tunes the memory allocator for lock jobs. Call once at the start of the
// program, before any thread is started.
void PrepareProcessForLockJobs();

}  // namespace ferrask
