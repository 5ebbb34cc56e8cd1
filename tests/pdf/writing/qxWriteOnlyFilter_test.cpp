/*
 * Tests TqxWriteOnlyFilter, which passes writes to a target stream, with or without a buffer, and
 * refuses reads. With a buffer size, writes are gathered until they would overflow the buffer, and
 * a write larger than the buffer goes straight to the target after the gathered bytes. A seek,
 * Flush or the destructor pushes the gathered bytes out first, and Size counts both the target and
 * the gathered bytes. A target that takes fewer bytes than it is given makes Flush raise.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/TestSupport.h"
#include "qxWriteOnlyFilter.h"

namespace qx {
namespace {

using test::MessageOf;

TEST(WriteOnlyFilter, RefusesANullStream) {
    EXPECT_EQ(MessageOf<qxClasses::EInvalidStream>([] { TqxWriteOnlyFilter f(nullptr); }),
              "Invalid Stream! Cannot create with null stream");
}

TEST(WriteOnlyFilter, PassesWritesAndSeeksThroughAndRefusesReads) {
    TMemoryStream target;
    TqxWriteOnlyFilter w(&target);
    w.WriteString("hello");
    // No buffer size is given, so "hello" is already in the target; stepping back one from
    // position 5 gives 4.
    EXPECT_EQ(w.Seek(-1, TSeekOrigin::soCurrent), 4);
    w.WriteString("O!");
    EXPECT_EQ(target.Bytes(), "hellO!");
    EXPECT_EQ(w.Size(), 6);
    char c;
    EXPECT_EQ(MessageOf<qxClasses::EReadError>([&] { w.Read(&c, 1); }), "A write-only filter cannot read");
}

// Takes at most `room` more bytes, as a full disk would.
class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(int64_t room) : room_(room) {}
    // Writes only as many bytes as room allows and reports the short count instead of failing.
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = std::min(count, room_);
        room_ -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t room_;
};

TEST(WriteOnlyFilter, BufferedWritesReachTheStreamInOrderAndSizeCountsThem) {
    TMemoryStream target(std::string("xy"));
    target.Seek(0, TSeekOrigin::soEnd);
    {
        // Appends after the existing "xy" with a buffer of 7 bytes.
        TqxWriteOnlyFilter w(&target, 7);
        w.WriteString("abc");
        EXPECT_EQ(target.Bytes(), "xy");  // still gathered
        // Size counts the 2 bytes already in the target plus the 3 gathered.
        EXPECT_EQ(w.Size(), 5);
        w.WriteString("defgh");  // does not fit: the first three go out
        EXPECT_EQ(target.Bytes(), "xyabc");
        EXPECT_EQ(w.Size(), 10);
        // Ten bytes do not fit in a 7-byte buffer: "defgh" is flushed first, then the ten bytes go
        // straight to the target.
        w.WriteString("0123456789");  // larger than the buffer: straight through, after the rest
        EXPECT_EQ(target.Bytes(), "xyabcdefgh0123456789");
        w.WriteString("!");
        // After "!" the position is 21. The seek flushes it and moves back to 19, so "?"
        // overwrites the '9'.
        EXPECT_EQ(w.Seek(-2, TSeekOrigin::soCurrent), 19);  // a seek flushes first
        w.WriteString("?");
        EXPECT_EQ(w.Size(), 21);
        w.Flush();
        EXPECT_EQ(target.Bytes(), "xyabcdefgh012345678?!");
        w.Seek(0, TSeekOrigin::soEnd);
        w.WriteString("tail");
    }
    EXPECT_EQ(target.Bytes(), "xyabcdefgh012345678?!tail");  // the destructor flushed
}

TEST(WriteOnlyFilter, AShortWriteOfTheStreamRaisesAtFlush) {
    TFullStream full(4);
    TqxWriteOnlyFilter w(&full, 64);
    // Six bytes fit in the 64-byte buffer, so nothing reaches the full stream until Flush.
    w.WriteString("abcdef");
    EXPECT_EQ(MessageOf<EStreamError>([&] { w.Flush(); }), "Stream write error");
    EXPECT_EQ(full.Bytes(), "abcd");
}

}  // namespace
}  // namespace qx
