// The base exception of the engine and the platform's own error classes.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace qx {

// Every failure the engine raises derives from Exception, which holds a fixed
// English message (already formatted with the offending value) and, for a
// failure of the operating system, its error number (errno), so that callers
// can tell a full disk from a refused folder without reading the text.
//
// A failure in a file may also say where it arose: the number of the object
// being read and the byte offset in the file, each when known. They are kept
// apart from the message, which does not change. The innermost site that
// knows a part fills it; the layers the exception passes on its way out only
// add what is still unknown:
//
//     catch (Exception& e) { e.SetObjectNumberIfUnknown(number); throw; }
class Exception : public std::exception {
public:
    explicit Exception(std::string message, int systemError = 0)
        : message_(std::move(message)), systemError_(systemError) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // The errno behind the failure; 0 when the system did not refuse anything.
    int SystemError() const noexcept { return systemError_; }

    // The object being read when the failure arose; none when not known.
    std::optional<int32_t> ObjectNumber() const noexcept { return objectNumber_; }
    // The byte offset in the file where the failure arose; none when not known.
    std::optional<int64_t> Offset() const noexcept { return offset_; }
    void SetObjectNumberIfUnknown(int32_t objectNumber) noexcept {
        if (!objectNumber_) objectNumber_ = objectNumber;
    }
    void SetOffsetIfUnknown(int64_t offset) noexcept {
        if (!offset_) offset_ = offset;
    }
    // Takes the parts of inner's location this one does not know yet, for an
    // exception raised in place of inner.
    void AddLocationOf(const Exception& inner) noexcept {
        if (inner.objectNumber_) SetObjectNumberIfUnknown(*inner.objectNumber_);
        if (inner.offset_) SetOffsetIfUnknown(*inner.offset_);
    }

private:
    std::string message_;
    int systemError_ = 0;
    std::optional<int32_t> objectNumber_;
    std::optional<int64_t> offset_;
};

// Replaces the first "%s" or "%d" in a fixed message with a value; the engine's
// messages carry at most one placeholder.
std::string FormatMessage(const std::string& pattern, const std::string& value);
std::string FormatMessage(const std::string& pattern, long long value);

// Text that is not a number where a number was required.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list: "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(long long index);
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created or written.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// A value of the wrong kind where a cast was required.
class ETypeError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace qx
