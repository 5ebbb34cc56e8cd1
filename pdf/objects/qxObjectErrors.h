// The exceptions raised over objects: a missing, unexpected or out-of-range one.
#pragma once

#include <string>
#include <utility>

#include "Exception.h"

namespace qx {

// Each derives directly from qx::Exception and takes its message (formatted by
// the raiser where the text has a placeholder). Texts that never vary are the
// defaults.
namespace qxPDFUtils {

// "Unexpected Error", "Unexpected PDF object encountered"
class EUnexpectedError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidObjectNo : public Exception {
public:
    using Exception::Exception;
};

class ENullObjectError : public Exception {
public:
    explicit ENullObjectError(std::string message = "Expected PDF null object") : Exception(std::move(message)) {}
};

class EUnexpectedObjectError : public Exception {
public:
    explicit EUnexpectedObjectError(std::string message = "Unexpected PDF object encountered") : Exception(std::move(message)) {}
};

class EInvalidIndex : public Exception {
public:
    explicit EInvalidIndex(std::string message = "Index Out Of Bounds!") : Exception(std::move(message)) {}
};

}  // namespace qxPDFUtils

}  // namespace qx
