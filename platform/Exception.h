// The base exception of the engine and the platform's own error classes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace qx {

// Every failure the engine raises derives from Exception, which holds a fixed
// English message (already formatted with the offending value) and, for a
// failure of the operating system, its error number (errno), so that callers
// can tell a full disk from a refused folder without reading the text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, int systemError = 0)
        : message_(std::move(message)), systemError_(systemError) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // The errno behind the failure; 0 when the system did not refuse anything.
    int SystemError() const noexcept { return systemError_; }

private:
    std::string message_;
    int systemError_ = 0;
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
