#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// The folder as the system calls take it: "." for a bare name.
std::string FolderForCalls(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? "." : folder;
}

std::string RandomSuffix() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device source;
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[source() % 36];
    return suffix;
}

// Failures name the file by its full path.
std::string FullPath(const std::string& path) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

// The final name after every symbolic link on the way: the file a write
// "through" the link changes. A name that does not exist (yet) ends the walk.
std::string FollowLinks(const std::string& path, int& error) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (length < 0 || length == static_cast<ssize_t>(sizeof buffer)) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return current;
        }
        const std::string link(buffer, static_cast<size_t>(length));
        current = link.front() == '/' ? link : FolderOf(current) + link;
    }
    error = ELOOP;
    return current;
}

// The temporary file's stream: failures carry the system's reason and the
// target's name; every few megabytes written, the system is asked to start
// putting them on disk, so that the final flush waits for the last few only.
class TWriteBehindStream : public THandleStream {
public:
    TWriteBehindStream(int handle, std::string targetName) : THandleStream(handle), targetName_(std::move(targetName)) {}

    int64_t Write(const void* buffer, int64_t count) override {
        const auto* bytes = static_cast<const char*>(buffer);
        for (int64_t done = 0; done < count;) {
            const ssize_t n = ::write(handle_, bytes + done, static_cast<size_t>(count - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                throw EStreamError("Cannot write file \"" + FullPath(targetName_) + "\". " + std::strerror(error), error);
            }
            done += n;
        }
        unsent_ += count;
        if (unsent_ >= kStartEvery) {
            // Only a hint: a failure shows in the final flush.
            ::sync_file_range(handle_, sent_, unsent_, SYNC_FILE_RANGE_WRITE);
            sent_ += unsent_;
            unsent_ = 0;
        }
        return count;
    }

private:
    static constexpr int64_t kStartEvery = int64_t{8} << 20;
    std::string targetName_;
    int64_t sent_ = 0;    // bytes handed to the system for writing out
    int64_t unsent_ = 0;  // bytes written after those
};

bool UnnamedFilesUsable() {
    // Linking an unnamed file goes through its /proc/self/fd entry.
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace

std::string TemporaryFileNameFor(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    long nameMax = ::pathconf(FolderForCalls(target).c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    const std::string suffix = "." + RandomSuffix() + ".tmp";
    const size_t room = static_cast<size_t>(nameMax) - 1 - suffix.size();
    size_t keep = std::min(name.size(), room);
    // Cut between characters, not inside a UTF-8 sequence.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return folder + "." + name.substr(0, keep) + suffix;
}

TAtomicFileWriter::TAtomicFileWriter(const std::string& targetName, mode_t newFileMode) : targetName_(targetName) {
    int linkError = 0;
    resolvedTarget_ = FollowLinks(targetName, linkError);
    if (linkError != 0) Fail("create", linkError);
    struct stat st {};
    if (::stat(resolvedTarget_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) replaced_ = st;

    if (UnnamedFilesUsable()) OpenUnnamed(newFileMode);
    if (handle_ < 0) OpenNamed(newFileMode);

    // The file is created with the mode a new target gets, so that the system
    // applies the umask (or the folder's default ACL); it is private while it
    // is written and gets its final rights in Commit.
    struct stat created {};
    if (::fstat(handle_, &created) != 0 || ::fchmod(handle_, S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        ::close(handle_);
        handle_ = -1;
        Fail("create", error);
    }
    newMode_ = created.st_mode & 07777;
    stream_ = std::make_unique<TWriteBehindStream>(handle_, targetName_);
}

void TAtomicFileWriter::OpenUnnamed(mode_t newFileMode) {
    handle_ = ::open(FolderForCalls(resolvedTarget_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode & 0777);
    if (handle_ >= 0) {
        unnamed_ = true;
        descriptorName_ = "/proc/self/fd/" + std::to_string(handle_);
        OpenReadableName();
        return;
    }
    // File systems without unnamed files say so in one of these ways; every
    // other refusal (no folder, no permission, no space) is final.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail("create", errno);
}

// Readers that go by the file name's extension (the PDF load adds ".pdf" to
// a name without one) cannot take the descriptor's /proc name: they get a
// symbolic link to it in the system's temporary folder. The link holds no
// data, and SIGINT, SIGTERM and SIGHUP remove it like a temporary file.
void TAtomicFileWriter::OpenReadableName() {
    std::error_code ignored;
    const std::string folder = std::filesystem::temp_directory_path(ignored).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (folder.empty() ? "/tmp" : folder) + "/unnamed-file-" + RandomSuffix() + ".tmp";
        removeOnSignal_ = std::make_unique<TRemoveOnSignal>(name);
        if (::symlink(descriptorName_.c_str(), name.c_str()) == 0) {
            temporaryName_ = name;
            return;
        }
        if (errno != EEXIST) break;
    }
    // Without a link, readers get the descriptor's own name.
    removeOnSignal_.reset();
    temporaryName_ = descriptorName_;
}

void TAtomicFileWriter::OpenNamed(mode_t newFileMode) {
    for (int attempt = 0; attempt < 100 && handle_ < 0; ++attempt) {
        temporaryName_ = TemporaryFileNameFor(resolvedTarget_);
        // Covered before it exists, so that no signal finds it uncovered.
        removeOnSignal_ = std::make_unique<TRemoveOnSignal>(temporaryName_);
        handle_ = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode & 0777);
        if (handle_ < 0 && errno != EEXIST) break;
    }
    if (handle_ < 0) {
        const int error = errno;
        removeOnSignal_.reset();
        Fail("create", error);
    }
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (handle_ >= 0) ::close(handle_);
    if (unnamed_ ? temporaryName_ != descriptorName_ : !committed_ && !temporaryName_.empty())
        ::unlink(temporaryName_.c_str());
}

void TAtomicFileWriter::Fail(const std::string& what, int error) const {
    throw EFCreateError("Cannot " + what + " file \"" + FullPath(targetName_) + "\". " + std::strerror(error), error);
}

void TAtomicFileWriter::Finish() {
    if (handle_ < 0) return;
    if (::fsync(handle_) != 0) {
        const int error = errno;
        throw EStreamError("Cannot flush file \"" + FullPath(targetName_) + "\". " + std::strerror(error), error);
    }
}

// As cp does when it replaces a file: its mode, and its owner and group where
// the process may set them; set-user-ID and set-group-ID bits only with the
// owner and group they belong to.
void TAtomicFileWriter::ApplyRights() {
    mode_t mode = newMode_;
    if (replaced_) {
        mode = replaced_->st_mode & 07777;
        if (::fchown(handle_, replaced_->st_uid, replaced_->st_gid) != 0) {
            mode &= ~S_ISUID;
            if (::fchown(handle_, static_cast<uid_t>(-1), replaced_->st_gid) != 0) mode &= ~S_ISGID;
        }
    }
    if (::fchmod(handle_, mode) != 0) Fail("set the rights of", errno);
}

void TAtomicFileWriter::Commit() {
    Finish();
    ApplyRights();
    if (unnamed_)
        LinkUnnamed();
    else
        RenameNamed();
    committed_ = true;
}

void TAtomicFileWriter::LinkUnnamed() {
    if (!replaced_) {
        if (::linkat(AT_FDCWD, descriptorName_.c_str(), AT_FDCWD, resolvedTarget_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return;
        if (errno != EEXIST) Fail("create", errno);
    }
    // A name cannot be linked over an existing file: the file gets a
    // temporary name of its own first, which the rename then takes away.
    std::string linkedName;
    std::unique_ptr<TRemoveOnSignal> removeOnSignal;
    for (int attempt = 0; attempt < 100; ++attempt) {
        linkedName = TemporaryFileNameFor(resolvedTarget_);
        removeOnSignal = std::make_unique<TRemoveOnSignal>(linkedName);
        if (::linkat(AT_FDCWD, descriptorName_.c_str(), AT_FDCWD, linkedName.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        if (errno != EEXIST) Fail("create", errno);
        linkedName.clear();
    }
    if (linkedName.empty()) Fail("create", EEXIST);
    if (::rename(linkedName.c_str(), resolvedTarget_.c_str()) != 0) {
        const int error = errno;
        ::unlink(linkedName.c_str());
        Fail("create", error);
    }
}

void TAtomicFileWriter::RenameNamed() {
    const int closed = ::close(handle_);
    const int closeError = errno;
    handle_ = -1;
    if (closed != 0) {
        throw EStreamError("Cannot close file \"" + FullPath(targetName_) + "\". " + std::strerror(closeError),
                           closeError);
    }
    if (::rename(temporaryName_.c_str(), resolvedTarget_.c_str()) != 0) Fail("create", errno);
}

}  // namespace qx
