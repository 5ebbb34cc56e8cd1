// The buffered read-only adapter and the lexer's byte operations on it.
#include "qxReadFilters.h"

#include <algorithm>

namespace qx {

TqxReadOnlyFilter::TqxReadOnlyFilter(TStream* stream, int64_t windowSize)
    : stream_(stream), inMemory_(stream && stream->BytesInMemory()), windowSize_(std::max<int64_t>(windowSize, 1)) {
    if (!stream) throw qxClasses::EInvalidStream("Invalid Stream! Cannot create with null stream");
}

TqxReadOnlyFilter::~TqxReadOnlyFilter() {
    // The owner may go on using the wrapped stream; leave it where we are.
    try {
        Detach();
    } catch (...) {
    }
}

int64_t TqxReadOnlyFilter::Write(const void*, int64_t) {
    throw qxClasses::EReadError("A read-only filter cannot write");
}

int64_t TqxReadOnlyFilter::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset == -1) return -1;
    // Asking for the position is not a move.
    if (origin != TSeekOrigin::soCurrent || offset != 0) readCharFailed_ = false;
    if (!detached_ && origin != TSeekOrigin::soEnd) {
        const int64_t here = winStart_ + (cur_ - begin_);
        const int64_t base = origin == TSeekOrigin::soCurrent ? here : 0;
        int64_t target = 0;
        if (!__builtin_add_overflow(base, offset, &target) && target >= winStart_ &&
            target <= winStart_ + (end_ - begin_)) {
            cur_ = begin_ + (target - winStart_);
            return target;
        }
    }
    // Outside the window: the wrapped stream decides, including what it does
    // with a target before the start.
    Detach();
    return stream_->Seek(offset, origin);
}

TStream* TqxReadOnlyFilter::Stream() {
    Detach();
    return stream_;
}

void TqxReadOnlyFilter::Detach() {
    if (detached_) return;
    const int64_t position = Position();
    EmptyWindowAt(position);
    detached_ = true;
    stream_->Seek(position, TSeekOrigin::soBeginning);
}

void TqxReadOnlyFilter::Attach() {
    if (!detached_) return;
    EmptyWindowAt(stream_->Position());
    detached_ = false;
}

void TqxReadOnlyFilter::EmptyWindowAt(int64_t position) {
    begin_ = cur_ = end_ = lastByte_ = nullptr;
    winStart_ = position;
}

bool TqxReadOnlyFilter::Refill() {
    const int64_t position = Position();
    if (inMemory_) {
        const std::string_view bytes = *stream_->BytesInMemory();
        size_ = static_cast<int64_t>(bytes.size());
        if (position >= size_) {
            EmptyWindowAt(position);
            return false;
        }
        begin_ = reinterpret_cast<const uint8_t*>(bytes.data());
        end_ = begin_ + size_;
        cur_ = begin_ + position;
        lastByte_ = end_ - 1;
        winStart_ = 0;
        return true;
    }

    // Going backwards (a search for a keyword) keeps half a window behind the
    // position; going forwards a little, for stepping back over a byte.
    const bool backwards = position < fillStart_;
    EmptyWindowAt(position);
    size_ = stream_->Size();
    if (position >= size_) return false;
    const int64_t behind = std::min(position, backwards ? windowSize_ / 2 : windowSize_ / 16);
    const int64_t start = position - behind;
    if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(static_cast<size_t>(windowSize_));
    if (stream_->Seek(start, TSeekOrigin::soBeginning) != start) return false;
    // Bytes beyond the sampled size are not data yet.
    const int64_t got = stream_->Read(buffer_.get(), std::min(windowSize_, size_ - start));
    if (got <= behind) return false;
    begin_ = buffer_.get();
    end_ = begin_ + got;
    cur_ = begin_ + behind;
    winStart_ = fillStart_ = start;
    lastByte_ = size_ - 1 - start < got ? begin_ + (size_ - 1 - start) : nullptr;
    return true;
}

int64_t TqxReadOnlyFilter::ReadSlow(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    Attach();
    readCharFailed_ = false;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (cur_ == end_) {
            const int64_t rest = count - done;
            if (!inMemory_ && rest >= windowSize_) {
                // Large blocks (stream data) go straight into the caller's buffer.
                const int64_t position = Position();
                EmptyWindowAt(position);
                if (stream_->Seek(position, TSeekOrigin::soBeginning) != position) break;
                const int64_t got = stream_->Read(out + done, rest);
                EmptyWindowAt(position + got);
                done += got;
                break;
            }
            if (!Refill()) break;
        }
        const int64_t n = std::min<int64_t>(end_ - cur_, count - done);
        std::memcpy(out + done, cur_, static_cast<size_t>(n));
        cur_ += n;
        done += n;
    }
    return done;
}

void TqxReadOnlyFilter::MoveBySlow(int64_t delta) {
    Attach();
    readCharFailed_ = false;
    int64_t target = 0;
    // Like the wrapped streams: a target before the start is refused.
    if (__builtin_add_overflow(Position(), delta, &target) || target < 0) return;
    EmptyWindowAt(target);
}

// ---- TqxRandomAccessFilter

uint8_t TqxRandomAccessFilter::ReadCharSlow() {
    Attach();
    if (Refill()) {
        readCharFailed_ = false;
        return *cur_++;
    }
    readCharFailed_ = true;
    return 0;
}

uint8_t TqxRandomAccessFilter::PeekCharSlow() {
    Attach();
    if (Refill()) {
        atEnd_ = cur_ == lastByte_;
        return *cur_;
    }
    atEnd_ = Position() == size_;
    return 0;
}

void TqxRandomAccessFilter::UnreadCharSlow() {
    if (readCharFailed_) {
        readCharFailed_ = false;
        return;
    }
    MoveBy(-1);
}

std::string TqxRandomAccessFilter::ReadString(int64_t count) {
    if (count <= 0) return {};
    if (count <= end_ - cur_) {
        std::string bytes(reinterpret_cast<const char*>(cur_), static_cast<size_t>(count));
        cur_ += count;
        readCharFailed_ = false;
        return bytes;
    }
    readCharFailed_ = false;
    // A count taken from a damaged file must not decide the allocation.
    const int64_t left = std::max<int64_t>(Size() - Position(), 0);
    std::string bytes(static_cast<size_t>(std::min(count, left)), '\0');
    bytes.resize(static_cast<size_t>(ReadBuffered(bytes.data(), static_cast<int64_t>(bytes.size()))));
    return bytes;
}

std::string TqxRandomAccessFilter::PeekString(int64_t count) {
    const bool readCharFailed = readCharFailed_;
    std::string bytes = ReadString(count);
    MoveBy(-static_cast<int64_t>(bytes.size()));
    readCharFailed_ = readCharFailed;
    return bytes;
}

uint8_t ReadByte(TStream& stream) {
    uint8_t b = 0;
    return stream.Read(&b, 1) == 1 ? b : 0;
}

}  // namespace qx
