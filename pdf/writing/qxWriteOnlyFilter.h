// The buffered write-only stream adapter the writer writes through.
#pragma once

#include <cstdint>
#include <string>

#include "Stream.h"
#include "qxClassesErrors.h"

namespace qx {

// Writes to a stream it does not own and refuses reads.
//
// With a buffer size above 0, small writes are gathered and handed to the
// wrapped stream in blocks: when the buffer is full, on Seek and on Flush.
// Size counts the gathered bytes, so it answers as if every write had gone
// through. A short write of the wrapped stream then shows at Flush, which
// raises EStreamError; the destructor flushes too but cannot report.
class TqxWriteOnlyFilter : public TStream {
public:
    // A null stream raises EInvalidStream. bufferSize 0: no buffering.
    explicit TqxWriteOnlyFilter(TStream* stream, int64_t bufferSize = 0);
    ~TqxWriteOnlyFilter() override;

    // Always raises EReadError "A write-only filter cannot read".
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        Flush();
        return stream_->Seek(offset, origin);
    }
    int64_t Size() override;

    // Hands the gathered bytes to the wrapped stream; EStreamError "Stream
    // write error" when it takes fewer.
    void Flush();

    // The wrapped stream; gathered bytes reach it only at Flush.
    TStream* Stream() const { return stream_; }

private:
    TStream* stream_;
    std::string buffer_;
    size_t bufferSize_;
    // The wrapped stream's position and size when the gathered bytes began.
    int64_t bufferPosition_ = 0;
    int64_t sizeBeforeBuffer_ = 0;
};

}  // namespace qx
