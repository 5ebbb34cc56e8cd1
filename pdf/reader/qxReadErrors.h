// The exceptions of reading a file's syntax and its filter chain.
#pragma once

#include <string>
#include <utility>

#include "Exception.h"

namespace qx {

// Each derives directly from qx::Exception and takes its message (formatted by
// the raiser where the text has a placeholder). Texts that never vary are the
// defaults.
namespace qxPDFUtils {

class ETrailerError : public Exception {
public:
    explicit ETrailerError(std::string message = "Error reading PDF trailer") : Exception(std::move(message)) {}
};

// "Error reading PDF string (%s)"
class EStringReadError : public Exception {
public:
    using Exception::Exception;
};

// "Error reading PDF array (%s)"
class EArrayReadError : public Exception {
public:
    using Exception::Exception;
};

// "Error reading PDF name string (%s)"
class ENameReadError : public Exception {
public:
    using Exception::Exception;
};

// "Error reading PDF dictionary (%s)"
class EDictionaryReadError : public Exception {
public:
    using Exception::Exception;
};

class EStreamReadError : public Exception {
public:
    explicit EStreamReadError(std::string message = "Error reading PDF stream") : Exception(std::move(message)) {}
};

class EEndStreamError : public Exception {
public:
    explicit EEndStreamError(std::string message = "Expected PDF endstream") : Exception(std::move(message)) {}
};

// "Expected boolean (%s) object"
class EBooleanError : public Exception {
public:
    using Exception::Exception;
};

class EOffsetError : public Exception {
public:
    explicit EOffsetError(std::string message = "Error reading document. Unable to read offset") : Exception(std::move(message)) {}
};

// "Invalid PDF Header (%s)"
class EInvalidHeader : public Exception {
public:
    using Exception::Exception;
};

class EInvalidPermission : public Exception {
public:
    explicit EInvalidPermission(std::string message = "Invalid permission in encryption dictionary") : Exception(std::move(message)) {}
};

// "Unsupported filter (%s)", "Unsupported filter"
class EUnsupportedFilterError : public Exception {
public:
    using Exception::Exception;
};

// "Unexpected filter object, found (%s)"
class EUnexpectedFilterObject : public Exception {
public:
    using Exception::Exception;
};

}  // namespace qxPDFUtils

}  // namespace qx
