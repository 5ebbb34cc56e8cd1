// The generic byte stream and its kinds: in memory, file, a stream over an
// already open operating-system handle, and a file mapped into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Exception.h"

namespace qx {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A failed or short read or write where the whole buffer was required.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // The three primitives: they return the number of bytes moved or the new position.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Found by seeking to the end and back; kinds that know their size answer directly.
    virtual int64_t Size();

    // Whole-buffer forms: anything short raises EStreamError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteString(const std::string& bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }

    // All the stream's bytes when they lie in memory in one block, so that a
    // reader can work on them in place; nothing for streams read by calls.
    // Valid until the stream is written to or destroyed.
    virtual std::optional<std::string_view> BytesInMemory() { return std::nullopt; }
};

// Bytes held in memory; the stream owns them and can hand them over without
// a copy, or reads bytes that stay someone else's (Borrowing).
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}
    // A stream over bytes that stay their owner's, who keeps them alive and
    // unchanged while the stream is read. Changing the stream first makes
    // the bytes its own.
    static std::unique_ptr<TMemoryStream> Borrowing(std::string_view bytes);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(Bytes().size()); }

    std::string_view Bytes() const { return borrowed_ ? std::string_view(borrowed_, borrowedSize_) : data_; }
    bool IsBorrowing() const { return borrowed_ != nullptr; }
    std::optional<std::string_view> BytesInMemory() override { return Bytes(); }
    // Replaces the contents and rewinds.
    void SetBytes(std::string bytes);
    // Moves the contents out, leaving the stream empty and rewound.
    std::string TakeBytes();
    void Clear() { SetBytes(std::string()); }
    void SetSize(int64_t size);

private:
    // Copies borrowed bytes into the stream's own.
    void Own();

    std::string data_;
    const char* borrowed_ = nullptr;
    size_t borrowedSize_ = 0;
    int64_t pos_ = 0;
};

// A stream over an operating-system file descriptor that it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : handle_(handle) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    int Handle() const { return handle_; }

protected:
    int handle_;
};

// A file opened by name. Reading shares the file with other readers and
// writers; creating replaces an existing file. The stream closes the file.
class TFileStream : public THandleStream {
public:
    enum class TMode { fmOpenRead, fmCreate };
    TFileStream(const std::string& fileName, TMode mode);
    ~TFileStream() override;

    const std::string& FileName() const { return fileName_; }
    // Pushes written data to the disk; raises when the system refuses.
    void Flush();
    // Closes the file now, raising when the close reports an error.
    void Close();

private:
    std::string fileName_;
};

// A whole file mapped read-only into memory: its bytes are the page cache's
// own, so reading them neither copies them nor takes fresh memory. Writes are
// refused. The file must not be cut short by others while it is mapped.
class TMappedFileStream : public TStream {
public:
    ~TMappedFileStream() override;

    // The file's bytes: mapped where the system allows it (a regular, non-empty
    // file), else read into a memory stream. EFOpenError when the file cannot
    // be opened, EStreamError when it cannot be read.
    static std::unique_ptr<TStream> OpenWhole(const std::string& fileName);

    int64_t Read(void* buffer, int64_t count) override;
    // Raises EStreamError.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    std::optional<std::string_view> BytesInMemory() override { return bytes_; }

    // Lets the system take back the pages read so far: they count as this
    // process's memory while mapped, and come back from the file (usually
    // from its cache) when read again. The bytes stay at their addresses.
    void ReleaseResidentPages();

private:
    explicit TMappedFileStream(std::string_view bytes) : bytes_(bytes) {}

    std::string_view bytes_;
    int64_t pos_ = 0;
};

}  // namespace qx
