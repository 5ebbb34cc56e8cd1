// The exceptions of the stream adapters and the object list.
#pragma once

#include <cstdint>

#include "Exception.h"

namespace qx {

namespace qxClasses {

class TqxException : public Exception {
public:
    using Exception::Exception;
};

// An adapter created over no stream.
class EInvalidStream : public TqxException {
public:
    using TqxException::TqxException;
};

// A write through a read-only adapter, or a read through a write-only one.
class EReadError : public TqxException {
public:
    using TqxException::TqxException;
};

// A negative key given to an object list: "Invalid unique ID (%d)".
class EInvalidID : public TqxException {
public:
    explicit EInvalidID(int32_t key);
};

}  // namespace qxClasses

}  // namespace qx
