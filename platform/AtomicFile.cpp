#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace qx {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device source;
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[source() % 36];
    return suffix;
}

std::string SystemError(int error) { return std::strerror(error); }

// Failures name the file by its full path.
std::string FullPath(const std::string& path) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

// The temporary file's stream: every few megabytes written, the system is
// asked to start putting them on disk, so that the final flush waits for
// the last few only instead of the whole file.
class TWriteBehindStream : public THandleStream {
public:
    using THandleStream::THandleStream;

    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t written = THandleStream::Write(buffer, count);
        unsent_ += written;
        if (unsent_ >= kStartEvery) {
            // Only a hint: a failure shows in the final flush.
            ::sync_file_range(handle_, sent_, unsent_, SYNC_FILE_RANGE_WRITE);
            sent_ += unsent_;
            unsent_ = 0;
        }
        return written;
    }

private:
    static constexpr int64_t kStartEvery = int64_t{8} << 20;
    int64_t sent_ = 0;    // bytes handed to the system for writing out
    int64_t unsent_ = 0;  // bytes written after those
};

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::string& targetName) : targetName_(targetName) {
    // Created the way a new file is (mode 0666 under the umask), never over an existing one.
    for (int attempt = 0; attempt < 100 && handle_ < 0; ++attempt) {
        temporaryName_ = FolderOf(targetName) + "." + NameOf(targetName) + "." + RandomSuffix() + ".tmp";
        handle_ = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle_ < 0 && errno != EEXIST) break;
    }
    if (handle_ < 0) {
        const int error = errno;
        throw EFCreateError("Cannot create file \"" + FullPath(targetName) + "\". " + SystemError(error));
    }
    stream_ = std::make_unique<TWriteBehindStream>(handle_);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (handle_ >= 0) ::close(handle_);
    if (!committed_) ::unlink(temporaryName_.c_str());
}

void TAtomicFileWriter::Finish() {
    if (handle_ < 0) return;
    const bool synced = ::fsync(handle_) == 0;
    const int syncError = errno;
    const bool closed = ::close(handle_) == 0;
    const int closeError = errno;
    handle_ = -1;
    if (!synced) throw EStreamError("Cannot flush file \"" + FullPath(targetName_) + "\". " + SystemError(syncError));
    if (!closed) throw EStreamError("Cannot close file \"" + FullPath(targetName_) + "\". " + SystemError(closeError));
}

void TAtomicFileWriter::Commit() {
    Finish();
    if (::rename(temporaryName_.c_str(), targetName_.c_str()) != 0) {
        const int error = errno;
        throw EFCreateError("Cannot create file \"" + FullPath(targetName_) + "\". " + SystemError(error));
    }
    committed_ = true;
}

}  // namespace qx
