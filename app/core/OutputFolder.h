// The output folder of one lock job: made when missing, and gone again when
// the job failed and left it empty.
#pragma once

#include <string>
#include <vector>

namespace ferrask {

// Creates the missing levels of `folder` (as mkdir -p does). Unless Keep() is
// called, the destructor removes the levels that this process created and
// that are empty and used by no other job of the process, so that a failed
// job leaves no empty folder behind, even while other jobs write beside it.
class TOutputFolderClaim {
public:
    // Raises qx::Exception with the system's error and the refused folder's
    // path when a level cannot be created. An empty folder is the current one.
    explicit TOutputFolderClaim(const std::string& folder);
    ~TOutputFolderClaim();
    TOutputFolderClaim(const TOutputFolderClaim&) = delete;
    TOutputFolderClaim& operator=(const TOutputFolderClaim&) = delete;

    // The job wrote its file: the folder stays.
    void Keep() { keep_ = true; }

private:
    std::string folder_;  // absolute, without a trailing "/"
    bool keep_ = false;
};

}  // namespace ferrask
