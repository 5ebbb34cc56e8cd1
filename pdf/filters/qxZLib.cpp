#include "qxZLib.h"

#include <zlib.h>

#include <algorithm>

#include "qxUtils.h"

namespace qx::qxZLib {

namespace {

// Data moves through zlib in blocks of this size.
constexpr size_t kBlock = 64 * 1024;

std::string ZLibMessage(const z_stream& z, int code) { return z.msg ? z.msg : zError(code); }

Bytef* In(std::string_view data) { return reinterpret_cast<Bytef*>(const_cast<char*>(data.data())); }

}  // namespace

std::string ZCompress(std::string_view data, int zlibLevel) {
    z_stream z{};
    int rc = deflateInit(&z, zlibLevel);
    if (rc != Z_OK) throw EZCompressionError(ZLibMessage(z, rc));
    std::string out;
    z.next_in = In(data);
    size_t left = data.size();
    do {
        // avail_in is 32-bit: feed very large inputs in parts.
        if (z.avail_in == 0 && left > 0) {
            z.avail_in = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
            left -= z.avail_in;
        }
        const size_t used = out.size();
        out.resize(used + kBlock);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = kBlock;
        rc = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.resize(used + kBlock - z.avail_out);
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    const std::string message = ZLibMessage(z, rc);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw EZCompressionError(message);
    return out;
}

std::string ZDecompress(std::string_view data, int64_t maxOutput) {
    z_stream z{};
    int rc = inflateInit(&z);
    if (rc != Z_OK) throw EZDecompressionError(ZLibMessage(z, rc));
    std::string out;
    z.next_in = In(data);
    size_t left = data.size();
    const auto limit = static_cast<size_t>(std::max<int64_t>(maxOutput, 0));
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            z.avail_in = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
            left -= z.avail_in;
        }
        const size_t used = out.size();
        const size_t room = std::min(kBlock, limit - used);
        if (room == 0) break;
        GrowStorage(out, used + room, limit);
        out.resize(used + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = static_cast<uInt>(room);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(used + room - z.avail_out);
        if (rc == Z_STREAM_END) break;
        // No progress possible: the input stopped early.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && left == 0 && z.avail_out != 0)) break;
        if (rc != Z_OK) {
            const std::string message = ZLibMessage(z, rc);
            inflateEnd(&z);
            throw EZDecompressionError(message);
        }
    }
    inflateEnd(&z);
    return out;
}

}  // namespace qx::qxZLib
