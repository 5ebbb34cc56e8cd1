// The exceptions of the document component. EPDFException and its
// descendants describe a document that cannot be read or used; EFileNotFound
// and EImproperPNGAlgorithm stand beside them.
#pragma once

#include <string>
#include <utility>

#include "Exception.h"

namespace qx::qxCstPDFDoc {

class EPDFException : public Exception {
public:
    using Exception::Exception;
};

// Cross-reference data that cannot be read.
class ECrossReferenceError : public EPDFException {
public:
    using EPDFException::EPDFException;
};

// "Unsupported security handler (%s)": encrypted by a handler, revision or
// method that cannot be opened here.
class EUnsupportedSecurityHandler : public EPDFException {
public:
    using EPDFException::EPDFException;
};

class EPDFFileCorruptedError : public EPDFException {
public:
    explicit EPDFFileCorruptedError(std::string message = "File is corrupted")
        : EPDFException(std::move(message)) {}
};

// Distinct from qxPDFUtils::EUnexpectedObjectError: raised by the document's
// loading operations, that one by the object store and the number helpers.
class EUnexpectedObjectError : public EPDFException {
public:
    explicit EUnexpectedObjectError(std::string message = "Unexpected PDF object encountered")
        : EPDFException(std::move(message)) {}
};

// "Invalid page number (%d)"
class EInvalidPageError : public EPDFException {
public:
    using EPDFException::EPDFException;
};

class EUnsupportedImageError : public EPDFException {
public:
    using EPDFException::EPDFException;
};

class EUnsupportedFontError : public EPDFException {
public:
    using EPDFException::EPDFException;
};

class EImproperPNGAlgorithm : public Exception {
public:
    explicit EImproperPNGAlgorithm(std::string message = "Improper PNG algorithm tag in stream")
        : Exception(std::move(message)) {}
};

// "%s File Not Found" with the file name.
class EFileNotFound : public Exception {
public:
    using Exception::Exception;
};

}  // namespace qx::qxCstPDFDoc
