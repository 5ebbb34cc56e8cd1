/*
 * Implements the stream kinds on three virtual primitives: Read, Write and Seek. Size, ReadBuffer
 * and WriteBuffer are built on top of them. The two in-memory kinds share block helpers that keep
 * a position in a caller-owned field. THandleStream loops over read and write to retry
 * interruptions. TFileStream adds opening, fsync and closing. OpenWhole chooses between a mapping
 * and a copy in memory.
 */
#include "Stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx {

namespace {
// The final return covers a value outside the three enumerators.
int Whence(TSeekOrigin origin) {
    switch (origin) {
        case TSeekOrigin::soBeginning: return SEEK_SET;
        case TSeekOrigin::soCurrent: return SEEK_CUR;
        case TSeekOrigin::soEnd: return SEEK_END;
    }
    return SEEK_SET;
}

// Reads errno, so it must be called before any other call can overwrite it.
std::string SystemError() { return std::strerror(errno); }

// Reading and seeking in a block of bytes, shared by the in-memory kinds.
int64_t ReadFromBlock(std::string_view block, int64_t& pos, void* buffer, int64_t count) {
    const auto size = static_cast<int64_t>(block.size());
    // A non-positive count or a position at or past the end reads nothing and leaves the position
    // alone.
    if (count <= 0 || pos >= size) return 0;
    const int64_t n = std::min(count, size - pos);
    std::memcpy(buffer, block.data() + pos, static_cast<size_t>(n));
    pos += n;
    return n;
}

// A target before the start is ignored and the old position is kept. Example: size 10, pos 4,
// Seek(-6, soCurrent) gives -2, so pos stays 4. Targets past the end are allowed.
int64_t SeekInBlock(std::string_view block, int64_t& pos, int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = pos;
    if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(block.size());
    const int64_t target = base + offset;
    if (target >= 0) pos = target;
    return pos;
}
}  // namespace

// Depends on Seek returning the new position, and restores the position the caller had.
int64_t TStream::Size() {
    const int64_t here = Position();
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // Zero or negative counts are accepted without touching the stream.
    if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

// ---- TMemoryStream

std::unique_ptr<TMemoryStream> TMemoryStream::Borrowing(std::string_view bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    // An empty block needs no owner.
    if (!bytes.empty()) {
        // A non-empty view is borrowed; an empty one leaves the stream owning an empty string.
        stream->borrowed_ = bytes.data();
        stream->borrowedSize_ = bytes.size();
    }
    return stream;
}

// Copies only once; later changes work on data_ alone.
void TMemoryStream::Own() {
    if (!borrowed_) return;
    data_.assign(borrowed_, borrowedSize_);
    borrowed_ = nullptr;
    borrowedSize_ = 0;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) { return ReadFromBlock(Bytes(), pos_, buffer, count); }

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    Own();
    // Writing past the end grows the string, and std::string fills the gap with zero bytes.
    // Example: pos 8 on 4 bytes, writing 2 gives size 10 with bytes 4..7 zero.
    const auto end = static_cast<size_t>(pos_ + count);
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    return SeekInBlock(Bytes(), pos_, offset, origin);
}

void TMemoryStream::SetBytes(std::string bytes) {
    data_ = std::move(bytes);
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    pos_ = 0;
}

std::string TMemoryStream::TakeBytes() {
    Own();
    // Own runs first so that borrowed bytes leave as a real copy. The clear sets a defined empty
    // state after the move.
    std::string out = std::move(data_);
    data_.clear();
    pos_ = 0;
    return out;
}

void TMemoryStream::SetSize(int64_t size) {
    Own();
    // A negative size becomes 0, and the position is pulled back to the new end.
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    pos_ = std::min(pos_, Size());
}

// ---- THandleStream

int64_t THandleStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Retries interrupted calls. Stops at end of file or on an error and returns the bytes moved
    // so far, so a short count is the only sign of failure.
    while (done < count) {
        const ssize_t n = ::read(handle_, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        // Same loop as Read. ReadBuffer and WriteBuffer turn a short count into EStreamError.
        const ssize_t n = ::write(handle_, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    // lseek's -1 on failure is passed through as the position.
    return ::lseek(handle_, static_cast<off_t>(offset), Whence(origin));
}

int64_t THandleStream::Size() {
    struct stat st {};
    // A regular file's size comes from fstat. Other descriptors fall back to seeking, which may
    // return -1.
    if (::fstat(handle_, &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
    return TStream::Size();
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, TMode mode)
    : THandleStream(-1), fileName_(fileName) {
    if (mode == TMode::fmOpenRead) {
        // O_CLOEXEC keeps the descriptor from passing into programs this process executes.
        handle_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle_ < 0)
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemError());
    } else {
        // Creating truncates an existing file; new files get 0666 under the umask.
        handle_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (handle_ < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemError());
    }
}

TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(handle_);
}

void TFileStream::Flush() {
    if (handle_ >= 0 && ::fsync(handle_) != 0)
        throw EStreamError("Cannot flush file \"" + fileName_ + "\". " + SystemError());
}

void TFileStream::Close() {
    if (handle_ < 0) return;
    const int rc = ::close(handle_);
    handle_ = -1;
    // handle_ is reset before the throw, so the destructor never closes the descriptor twice.
    if (rc != 0) throw EStreamError("Cannot close file \"" + fileName_ + "\". " + SystemError());
}

// ---- TMappedFileStream

std::unique_ptr<TStream> TMappedFileStream::OpenWhole(const std::string& fileName) {
    TFileStream file(fileName, TFileStream::TMode::fmOpenRead);
    struct stat st {};
    // An empty file cannot be mapped (zero length), and neither can a non-regular one. Both take
    // the read path below.
    if (::fstat(file.Handle(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<size_t>(st.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Handle(), 0);
        // The mapping outlives the descriptor, which closes with `file`.
        if (mapped != MAP_FAILED) {
            ::madvise(mapped, size, MADV_WILLNEED);
            const std::string_view bytes(static_cast<const char*>(mapped), size);
            return std::unique_ptr<TStream>(new TMappedFileStream(bytes));
        }
    }
    // Size is -1 when the descriptor cannot seek. ReadBuffer raises EStreamError if fewer bytes
    // arrive.
    const int64_t size = file.Size();
    if (size < 0) throw EStreamError("Cannot read file \"" + fileName + "\". " + SystemError());
    std::string bytes(static_cast<size_t>(size), '\0');
    file.ReadBuffer(bytes.data(), size);
    return std::make_unique<TMemoryStream>(std::move(bytes));
}

TMappedFileStream::~TMappedFileStream() { ::munmap(const_cast<char*>(bytes_.data()), bytes_.size()); }

// On this read-only private mapping, dropped pages are fetched again from the file on the next
// access.
void TMappedFileStream::ReleaseResidentPages() {
    ::madvise(const_cast<char*>(bytes_.data()), bytes_.size(), MADV_DONTNEED);
}

int64_t TMappedFileStream::Read(void* buffer, int64_t count) { return ReadFromBlock(bytes_, pos_, buffer, count); }

int64_t TMappedFileStream::Write(const void*, int64_t) { throw EStreamError("A mapped file cannot be written"); }

int64_t TMappedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    return SeekInBlock(bytes_, pos_, offset, origin);
}

}  // namespace qx
