// What one pdflock run locks: the files named, the files below folders (-r)
// and the files that lists name (--files-from), each with where it goes.
#pragma once

#include <string>
#include <vector>

#include "LockJob.h"
#include "LockOptions.h"

namespace pdflock {

struct TTask {
    std::string input;      // the path to read, as given or as found below a folder
    std::string subfolder;  // below the output folder, for a mirrored tree
    std::string shownName;  // the name the messages show: the path within its tree; empty for a file given
    // A failure known before any locking (an unreadable folder, a second file
    // for one output path); None for a file to lock.
    ferrask::TLockFailure failure = ferrask::TLockFailure::None;
    std::string reason;
    bool isPdf = true;  // false for a folder or a list, which have no message line of their own
};

// Raises TUsageError for a folder given without -r.
std::vector<TTask> CollectTasks(const TLockCommandLine& line);

// Marks every file whose output path an earlier file of the list already has:
// it fails, and the earlier one keeps its output.
void RefuseSameOutputs(std::vector<TTask>& tasks, const std::string& outputFolder);

}  // namespace pdflock
