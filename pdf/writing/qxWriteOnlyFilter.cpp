// The buffered write-only stream adapter.
#include "qxWriteOnlyFilter.h"

#include <algorithm>

namespace qx {

TqxWriteOnlyFilter::TqxWriteOnlyFilter(TStream* stream, int64_t bufferSize)
    : stream_(stream), bufferSize_(static_cast<size_t>(std::max<int64_t>(bufferSize, 0))) {
    if (!stream) throw qxClasses::EInvalidStream("Invalid Stream! Cannot create with null stream");
    buffer_.reserve(bufferSize_);
}

TqxWriteOnlyFilter::~TqxWriteOnlyFilter() {
    try {
        Flush();
    } catch (...) {
    }
}

int64_t TqxWriteOnlyFilter::Write(const void* buffer, int64_t count) {
    const auto size = static_cast<size_t>(std::max<int64_t>(count, 0));
    // Gathered bytes go out before new ones would overflow: with bufferSize 4096, 4000 gathered
    // and 200 coming, the 4000 are flushed and the 200 start a new batch.
    if (buffer_.size() + size > bufferSize_) Flush();
    // Blocks as large as the buffer gain nothing from it.
    if (size >= bufferSize_) return stream_->Write(buffer, count);
    if (buffer_.empty()) {
        // The first bytes of a batch note where the wrapped stream stood, which Size needs.
        bufferPosition_ = stream_->Position();
        sizeBeforeBuffer_ = stream_->Size();
    }
    buffer_.append(static_cast<const char*>(buffer), size);
    return count;
}

int64_t TqxWriteOnlyFilter::Size() {
    if (buffer_.empty()) return stream_->Size();
    // For example, position 100, size 150 and 80 gathered bytes give max(150, 180) = 180.
    return std::max(sizeBeforeBuffer_, bufferPosition_ + static_cast<int64_t>(buffer_.size()));
}

void TqxWriteOnlyFilter::Flush() {
    if (buffer_.empty()) return;
    const auto count = static_cast<int64_t>(buffer_.size());
    const int64_t written = stream_->Write(buffer_.data(), count);
    // The buffer is emptied before the check, so a short write drops the gathered bytes instead of
    // keeping them for another try.
    buffer_.clear();
    if (written != count) throw EStreamError("Stream write error");
}

int64_t TqxWriteOnlyFilter::Read(void*, int64_t) {
    throw qxClasses::EReadError("A write-only filter cannot read");
}

}  // namespace qx
