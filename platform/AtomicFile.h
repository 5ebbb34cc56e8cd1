// A file that appears under its name only when it was written completely.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "SignalCleanup.h"
#include "Stream.h"

namespace qx {

// Writes go to a new temporary file in the target's folder: an unnamed one
// (O_TMPFILE) where the file system offers it, so that no exit of any kind
// leaves anything behind; elsewhere a hidden named one, removed again by the
// writer's destructor and by SIGINT, SIGTERM and SIGHUP. Finish flushes it;
// Commit gives it its rights and puts it in the target's place in one step.
// Until Commit, the target (if any) is untouched.
//
// A target that is a symbolic link is followed: the file it points to is
// replaced and the link stays. A replaced file keeps its mode, and its owner
// and group where the process may set them (as cp does); a new file gets
// newFileMode under the umask.
class TAtomicFileWriter {
public:
    // Raises EFCreateError naming the target when the temporary file cannot be made.
    explicit TAtomicFileWriter(const std::string& targetName, mode_t newFileMode = 0666);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    TStream& Stream() { return *stream_; }
    // A name that opens the written bytes for reading until Commit (for an
    // unnamed file, a symbolic link to it in the system's temporary folder).
    const std::string& TemporaryName() const { return temporaryName_; }
    // The file Commit creates or replaces: the target with its links followed.
    const std::string& ResolvedTarget() const { return resolvedTarget_; }
    // Pushes everything to the disk; raises on any failure.
    void Finish();
    // Puts the finished file in the target's place; raises EFCreateError when refused.
    void Commit();

private:
    void OpenUnnamed(mode_t newFileMode);
    void OpenReadableName();
    void OpenNamed(mode_t newFileMode);
    void ApplyRights();
    void LinkUnnamed();
    void RenameNamed();
    [[noreturn]] void Fail(const std::string& what, int error) const;

    std::string targetName_;
    std::string resolvedTarget_;
    std::optional<struct stat> replaced_;  // the existing file Commit replaces
    mode_t newMode_ = 0;                   // a new file's mode, the umask applied
    std::string temporaryName_;
    bool unnamed_ = false;
    std::string descriptorName_;  // an unnamed file's /proc/self/fd entry
    std::unique_ptr<TRemoveOnSignal> removeOnSignal_;
    std::unique_ptr<THandleStream> stream_;
    int handle_ = -1;
    bool committed_ = false;
};

// The name of a hidden temporary file beside `target` that fits in the
// folder's name limit, however long the target's own name is.
std::string TemporaryFileNameFor(const std::string& target);

}  // namespace qx
