// MD5 message digest (RFC 1321) over nettle, in the shape the security handler needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nettle/md5.h>

namespace qx {

using TqxMD5Digest = std::array<uint8_t, 16>;

// An MD5 context: feed bytes with Update, take the digest with Final. Final
// starts a new message, so one context can hash several messages in turn.
class TqxMD5 {
public:
    TqxMD5() { md5_init(&ctx_); }

    TqxMD5& Update(const void* data, std::size_t length) {
        md5_update(&ctx_, length, static_cast<const uint8_t*>(data));
        return *this;
    }
    TqxMD5& Update(std::string_view bytes) { return Update(bytes.data(), bytes.size()); }
    template <std::size_t N>
    TqxMD5& Update(const std::array<uint8_t, N>& bytes) { return Update(bytes.data(), N); }

    TqxMD5Digest Final() {
        TqxMD5Digest digest;
        md5_digest(&ctx_, digest.size(), digest.data());
        return digest;
    }

private:
    md5_ctx ctx_;
};

// The digest of one message given whole.
inline TqxMD5Digest MD5Of(std::string_view bytes) { return TqxMD5().Update(bytes).Final(); }

}  // namespace qx
