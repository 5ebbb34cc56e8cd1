// The engine's use of zlib: whole-buffer deflate and inflate in the zlib
// format, with the error classes that carry zlib's own messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Exception.h"

namespace qx {
namespace qxZLib {

class EZLibError : public Exception {
public:
    using Exception::Exception;
};

class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

// Complete zlib-format output (header, deflate data, Adler-32) at a zlib level
// (0 to 9, or -1 for zlib's default).
std::string ZCompress(std::string_view data, int zlibLevel);

// Inflates zlib-format data. When the data stops before the zlib stream ends,
// what was inflated so far is the result; bytes after the end are ignored.
// Raises EZDecompressionError when zlib reports an error. Stops after
// maxOutput bytes, so a result of that length may have been cut.
std::string ZDecompress(std::string_view data, int64_t maxOutput);

}  // namespace qxZLib
}  // namespace qx
