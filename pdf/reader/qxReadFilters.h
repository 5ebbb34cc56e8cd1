// The buffered read-only stream adapters the lexer and the parser read through.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Exception.h"
#include "Stream.h"
#include "qxClassesErrors.h"

namespace qx {

// Reads a stream it does not own and refuses writes.
//
// Reading is buffered. The adapter keeps a window of the wrapped stream's
// bytes: its own buffer filled from the stream, or, over a stream whose bytes
// lie in memory (a memory stream, a mapped file), those bytes themselves.
// The invariant:
//
//   * attached (the normal state): the adapter's position is
//     winStart_ + (cur_ - begin_); [begin_, end_) holds the wrapped stream's
//     bytes from offset winStart_ on; size_ is the data size sampled when the
//     window was filled, and lastByte_ points at the byte at offset size_ - 1
//     when the window holds it (else it is null). The wrapped stream's own
//     position means nothing in this state.
//   * detached: the window is empty and the adapter's position IS the wrapped
//     stream's position. Stream() enters this state (it first moves the wrapped
//     stream to the adapter's position); the next operation of the adapter
//     takes the position back from the wrapped stream. Seeks that leave the
//     window are handed to the wrapped stream the same way, so their results
//     (and refusals) are the wrapped stream's own.
//
// So the wrapped stream must be reached through Stream() while the adapter is
// in use (and must not be changed behind its back); the destructor leaves the
// wrapped stream at the adapter's position.
class TqxReadOnlyFilter : public TStream {
public:
    static constexpr int64_t kDefaultWindowSize = 64 * 1024;

    // A null stream raises EInvalidStream. windowSize only matters for streams
    // that are not in memory.
    explicit TqxReadOnlyFilter(TStream* stream, int64_t windowSize = kDefaultWindowSize);
    ~TqxReadOnlyFilter() override;

    int64_t Read(void* buffer, int64_t count) override { return ReadBuffered(buffer, count); }
    // Always raises EReadError; nothing is written.
    int64_t Write(const void* buffer, int64_t count) override;
    // An offset of -1 returns -1 and moves nothing, whatever the origin.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return stream_->Size(); }

    // Same answers as TStream's, without a virtual call.
    int64_t Position() { return detached_ ? stream_->Position() : winStart_ + (cur_ - begin_); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // The wrapped stream, moved to the adapter's position (see above).
    TStream* Stream();

protected:
    int64_t ReadBuffered(void* buffer, int64_t count) {
        if (count > 0 && count <= end_ - cur_) {
            std::memcpy(buffer, cur_, static_cast<size_t>(count));
            cur_ += count;
            readCharFailed_ = false;
            return count;
        }
        return ReadSlow(buffer, count);
    }

    // Moves by delta bytes like the wrapped stream's Seek(delta, from-current):
    // a target below 0 leaves the position where it is.
    void MoveBy(int64_t delta) {
        if (delta >= begin_ - cur_ && delta <= end_ - cur_) {
            cur_ += delta;
            readCharFailed_ = false;
            return;
        }
        MoveBySlow(delta);
    }

    // Takes the position back from the wrapped stream after Stream().
    void Attach();
    // Makes the window hold the byte at the current position; false when
    // there is none (end of data). The position does not change.
    bool Refill();

    const uint8_t* begin_ = nullptr;
    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* lastByte_ = nullptr;
    int64_t winStart_ = 0;
    int64_t size_ = 0;
    bool detached_ = true;
    // Set by a ReadChar that found no byte, so that the following UnreadChar
    // does not step back over a byte that was never read.
    bool readCharFailed_ = false;

private:
    int64_t ReadSlow(void* buffer, int64_t count);
    void MoveBySlow(int64_t delta);
    void EmptyWindowAt(int64_t position);
    void Detach();

    TStream* stream_;
    bool inMemory_;  // the window is the wrapped stream's own bytes
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t fillStart_ = 0;  // where the last window read from the stream began
    int64_t windowSize_;
};

// The byte operations a lexer needs. ReadChar, PeekChar, UnreadChar and Skip
// work in the window without a call into the wrapped stream.
class TqxRandomAccessFilter : public TqxReadOnlyFilter {
public:
    using TqxReadOnlyFilter::TqxReadOnlyFilter;

    // True when the last PeekChar looked at the final byte of the data (or
    // found none at the data's end). Only PeekChar changes it.
    bool AtEnd() const { return atEnd_; }

    // The next byte, advancing by one; 0 without moving at the end of data.
    uint8_t ReadChar() {
        if (cur_ < end_) return *cur_++;
        return ReadCharSlow();
    }
    // The next byte without moving; 0 at the end of data.
    uint8_t PeekChar() {
        if (cur_ < end_) {
            atEnd_ = cur_ == lastByte_;
            return *cur_;
        }
        return PeekCharSlow();
    }
    // Steps back over the byte the preceding ReadChar returned; never below 0.
    void UnreadChar() {
        if (!readCharFailed_ && cur_ > begin_) {
            --cur_;
            return;
        }
        UnreadCharSlow();
    }
    // Up to count bytes from the position, which does not change.
    std::string PeekString(int64_t count);
    // Up to count bytes; the position stays after them.
    std::string ReadString(int64_t count);
    // Moves by count bytes (may be negative).
    void Skip(int64_t count) { MoveBy(count); }

private:
    uint8_t ReadCharSlow();
    uint8_t PeekCharSlow();
    void UnreadCharSlow();

    bool atEnd_ = false;
};

// One byte from any stream; 0 without moving at the end of data.
uint8_t ReadByte(TStream& stream);

}  // namespace qx
