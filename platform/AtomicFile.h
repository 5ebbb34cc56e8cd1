// A file that appears under its name only when it was written completely.
#pragma once

#include <memory>
#include <string>

#include "Stream.h"

namespace qx {

// Writes go to a new temporary file in the target's folder. Finish flushes and
// closes it; Commit then renames it over the target in one step. Until Commit,
// the target (if any) is untouched; a writer destroyed before Commit removes
// its temporary file.
class TAtomicFileWriter {
public:
    // Raises EFCreateError naming the target when the temporary file cannot be made.
    explicit TAtomicFileWriter(const std::string& targetName);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    TStream& Stream() { return *stream_; }
    const std::string& TemporaryName() const { return temporaryName_; }
    // Pushes everything to the disk and closes the file; raises on any failure.
    void Finish();
    // Puts the finished file in the target's place; raises EFCreateError when refused.
    void Commit();

private:
    std::string targetName_;
    std::string temporaryName_;
    std::unique_ptr<THandleStream> stream_;
    int handle_ = -1;
    bool committed_ = false;
};

}  // namespace qx
