#include "qxZLib.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "qxGrowStorage.h"

namespace qx::qxZLib {

namespace {

// Data moves through zlib in blocks of this size.
constexpr size_t kBlock = 64 * 1024;

std::string ZLibMessage(const z_stream& z, int code) { return z.msg ? z.msg : zError(code); }

Bytef* In(std::string_view data) { return reinterpret_cast<Bytef*>(const_cast<char*>(data.data())); }

// The whole stream decoded in one call, several times faster than zlib's
// stream interface; the room for the output grows until it fits. Nothing
// when the data is damaged, cut short or decodes to more than limit bytes:
// zlib then decides what is kept and what is reported.
std::optional<std::string> InflateWhole(std::string_view data, size_t limit) {
    struct Release {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, Release> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return std::nullopt;
    size_t room = std::min(limit, std::max<size_t>(4 * data.size(), kBlock));
    for (;;) {
        // A fresh block of exactly room bytes each time: growing one would
        // double it, past the limit.
        std::string out(room, '\0');
        size_t consumed = 0, produced = 0;
        const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor.get(), data.data(), data.size(),
                                                                       out.data(), room, &consumed, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            if (produced < room / 2) out.shrink_to_fit();  // a generous guess is not kept
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == limit) return std::nullopt;
        room = room > limit / 4 ? limit : 4 * room;
    }
}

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
    const auto limit = static_cast<size_t>(std::max<int64_t>(maxOutput, 0));
    if (std::optional<std::string> whole = InflateWhole(data, limit)) return std::move(*whole);

    z_stream z{};
    int rc = inflateInit(&z);
    if (rc != Z_OK) throw EZDecompressionError(ZLibMessage(z, rc));
    std::string out;
    z.next_in = In(data);
    size_t left = data.size();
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
