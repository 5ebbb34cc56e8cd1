/*
 * Tests the read-only stream adapters and the extended memory stream at their edges: end of data,
 * moves below zero, refused seeks and writes, null streams, and big-endian reads that run past the
 * last byte. A parameterized fixture builds each adapter either over a memory stream or over a
 * temporary file it has just written, so the same end-of-data expectations run against both
 * backings. The other tests each check one behaviour on small literal inputs, with the expected
 * positions and values worked out by hand.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "pdf/TestSupport.h"
#include "qxExtMemStream.h"
#include "qxReadFilters.h"

namespace qx {
namespace {

using test::MessageOf;

// The end-of-data rules, checked on an adapter over memory and over a file.
class RandomAccessOverBoth : public testing::TestWithParam<bool> {
protected:
    // A fresh adapter over data; over a file when the parameter says so.
    TqxRandomAccessFilter& Over(const std::string& data) {
        // The adapter is released before the stream it wraps, so it never outlives it, even when
        // one test calls Over twice.
        filter_.reset();
        file_.reset();
        if (GetParam()) {
            // The process id keeps parallel test processes apart; within one process the same path
            // is reused and fmCreate overwrites it.
            path_ = std::filesystem::temp_directory_path() / ("ferrask-classes-" + std::to_string(::getpid()));
            TFileStream out(path_.string(), TFileStream::TMode::fmCreate);
            out.WriteString(data);
            out.Close();
            file_ = std::make_unique<TFileStream>(path_.string(), TFileStream::TMode::fmOpenRead);
            filter_ = std::make_unique<TqxRandomAccessFilter>(file_.get(), 4);
        } else {
            memory_ = std::make_unique<TMemoryStream>(data);
            filter_ = std::make_unique<TqxRandomAccessFilter>(memory_.get());
        }
        return *filter_;
    }
    // Same order as in Over: adapter first, then the file stream, then the file; in the memory
    // case path_ stays empty and nothing is removed.
    void TearDown() override {
        filter_.reset();
        file_.reset();
        if (!path_.empty()) std::filesystem::remove(path_);
    }

private:
    std::filesystem::path path_;
    std::unique_ptr<TMemoryStream> memory_;
    std::unique_ptr<TFileStream> file_;
    // Declared last so it is destroyed first, before the stream it points at.
    std::unique_ptr<TqxRandomAccessFilter> filter_;
};

TEST_P(RandomAccessOverBoth, PeekCharSetsAtEndOnTheLastByte) {
    auto& f = Over("abcdef");
    f.SetPosition(5);
    EXPECT_EQ(f.PeekChar(), 'f');
    EXPECT_EQ(f.Position(), 5);
    EXPECT_TRUE(f.AtEnd());
    // Only a later peek that finds a byte clears AtEnd; moving back by one leaves it set.
    f.Skip(-1);
    EXPECT_TRUE(f.AtEnd()) << "moving does not reset AtEnd";
    EXPECT_EQ(f.PeekChar(), 'e');
    EXPECT_FALSE(f.AtEnd());
}

TEST_P(RandomAccessOverBoth, PeekCharOnEmptyData) {
    auto& f = Over("");
    // On empty data a peek gives 0 and sets AtEnd at once.
    EXPECT_EQ(f.PeekChar(), 0);
    EXPECT_TRUE(f.AtEnd());
    EXPECT_EQ(f.Position(), 0);
}

TEST_P(RandomAccessOverBoth, PeekAndReadStringStopAtTheEnd) {
    auto& f = Over("0123456789");
    f.SetPosition(6);
    // Nine bytes are asked for from position 6 of 10, so only the four that exist come back; the
    // peek leaves the position at 6 and the read moves it to 10.
    EXPECT_EQ(f.PeekString(9), "6789");
    EXPECT_EQ(f.Position(), 6);
    EXPECT_EQ(f.ReadString(9), "6789");
    EXPECT_EQ(f.Position(), 10);
}

TEST_P(RandomAccessOverBoth, ReadCharAtTheEndNeitherMovesNorIsSteppedBackOver) {
    auto& f = Over("xy");
    EXPECT_EQ(f.ReadChar(), 'x');
    EXPECT_EQ(f.ReadChar(), 'y');
    EXPECT_EQ(f.ReadChar(), 0);
    EXPECT_EQ(f.Position(), 2);
    // The first UnreadChar undoes only the read that failed at the end, so the position stays 2;
    // the second steps back to 1.
    f.UnreadChar();
    EXPECT_EQ(f.Position(), 2);
    f.UnreadChar();
    EXPECT_EQ(f.Position(), 1);
    EXPECT_EQ(f.ReadChar(), 'y');
}

TEST_P(RandomAccessOverBoth, UnreadCharAndSkipNeverGoBelowZero) {
    auto& f = Over("abc");
    f.UnreadChar();
    EXPECT_EQ(f.Position(), 0);
    f.Skip(2);
    // From 2, a skip of -3 would land on -1, so the move is refused whole and the position stays
    // at 2 rather than being clamped to 0.
    f.Skip(-3);
    EXPECT_EQ(f.Position(), 2);
    EXPECT_EQ(f.ReadChar(), 'c');
}

TEST_P(RandomAccessOverBoth, SeekMinusOneIsRefused) {
    auto& f = Over("abcdef");
    f.SetPosition(3);
    for (auto origin : {TSeekOrigin::soBeginning, TSeekOrigin::soCurrent, TSeekOrigin::soEnd}) {
        // -1 is refused from every origin, even from the end, where it would have meant position
        // 5; -2 from the end is accepted and gives 4.
        EXPECT_EQ(f.Seek(-1, origin), -1);
        EXPECT_EQ(f.Position(), 3);
    }
    EXPECT_EQ(f.Seek(-2, TSeekOrigin::soEnd), 4);
}

TEST_P(RandomAccessOverBoth, WritingIsRefused) {
    auto& f = Over("abc");
    EXPECT_THROW(f.Write("x", 1), qxClasses::EReadError);
    EXPECT_EQ(f.Size(), 3);
}

// testing::Bool runs false, then true; the name generator labels the two instances Memory and
// File.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, RandomAccessOverBoth, testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(Adapters, RefuseANullStream) {
    const char* text = "Invalid Stream! Cannot create with null stream";
    EXPECT_EQ(MessageOf<qxClasses::EInvalidStream>([] { TqxReadOnlyFilter f(nullptr); }), text);
    EXPECT_EQ(MessageOf<qxClasses::EInvalidStream>([] { TqxRandomAccessFilter f(nullptr); }), text);
}

TEST(Adapters, ExceptionFamily) {
    // Catchable as the unit's base and as the engine's base.
    EXPECT_THROW(throw qxClasses::EInvalidID(-3), qxClasses::TqxException);
    EXPECT_THROW(throw qxClasses::EReadError("x"), Exception);
    // The id is put into the message in parentheses, sign included.
    EXPECT_STREQ(qxClasses::EInvalidID(-3).what(), "Invalid unique ID (-3)");
}

TEST(ReadByte, ReturnsZeroWithoutMovingAtTheEnd) {
    TMemoryStream s(std::string("\xFE", 1));
    EXPECT_EQ(ReadByte(s), 0xFE);
    // At the end it returns 0 and leaves the position at 1.
    EXPECT_EQ(ReadByte(s), 0);
    EXPECT_EQ(s.Position(), 1);
}

TEST(ExtMemStream, BigEndianReadersAndWriters) {
    TqxExtMemStream s;
    s.WriteWordBE(258);
    s.WriteLongBE(0x01020304);
    s.WriteByte(0xAB);
    s.WriteBytes({0x00, 0xFF});
    // 258 is 0x0102, written high byte first as 01 02, followed by 01 02 03 04, then AB, then 00
    // FF.
    EXPECT_EQ(s.Bytes(), std::string("\x01\x02\x01\x02\x03\x04\xAB\x00\xFF", 9));
    s.SetPosition(0);
    EXPECT_EQ(s.ReadWordBE(), 258);
    EXPECT_EQ(s.ReadLongBE(), 0x01020304u);
    // Missing bytes count as 0: AB 00 FF then nothing.
    EXPECT_EQ(s.ReadLongBE(), 0xAB00FF00u);
    EXPECT_EQ(s.Position(), 9);
    EXPECT_EQ(s.ReadWordBE(), 0);

    TqxExtMemStream t;
    // SetBytes replaces the content and the reads start at 0: 00 00 01 02 gives 258, then FF and
    // one missing byte give 0xFF00.
    t.SetBytes(std::string("\x00\x00\x01\x02\xFF", 5));
    EXPECT_EQ(t.ReadLongBE(), 258u);
    EXPECT_EQ(t.ReadWordBE(), 0xFF00) << "one byte left";
}

TEST(ExtMemStream, ReadBytesGivesWhatIsThere) {
    TqxExtMemStream s;
    s.SetBytes("abcdef");
    std::string out;
    EXPECT_EQ(s.ReadBytes(out, 4), 4);
    EXPECT_EQ(out, "abcd");
    // A request far beyond the data returns only the two bytes left; at the end it returns 0 and
    // out ends up empty, so out is replaced, not appended to.
    EXPECT_EQ(s.ReadBytes(out, 1'000'000'000'000), 2);
    EXPECT_EQ(out, "ef");
    EXPECT_EQ(s.ReadBytes(out, 3), 0);
    EXPECT_EQ(out, "");
}

TEST(ExtMemStream, SkipBytesClampsToTheData) {
    struct Case {
        int64_t from, n, to;
    };
    // From 4 in ten bytes: +100 clamps to 10, -7 clamps to 0, +3 gives 7, and the int64 extremes
    // clamp the same way. Unlike the adapter's Skip, a move out of range is clamped, not refused.
    for (const Case& c : {Case{4, 100, 10}, Case{4, -7, 0}, Case{4, 3, 7}, Case{4, INT64_MAX, 10}, Case{4, INT64_MIN, 0}}) {
        TqxExtMemStream s;
        s.SetBytes("0123456789");
        s.SetPosition(c.from);
        s.SkipBytes(c.n);
        EXPECT_EQ(s.Position(), c.to) << "SkipBytes(" << c.n << ")";
    }
}

TEST(ExtMemStream, PadToLong) {
    struct Case {
        int size, padCount;
    };
    // Zero bytes are appended up to the next multiple of 4: 10 gets 2, 1 gets 3, 7 gets 1, and 12
    // and 0 get none; the position ends at the new size.
    for (const Case& c : {Case{10, 2}, Case{12, 0}, Case{0, 0}, Case{1, 3}, Case{7, 1}}) {
        TqxExtMemStream s;
        s.SetBytes(std::string(static_cast<size_t>(c.size), 'x'));
        s.PadToLong();
        EXPECT_EQ(s.PadCount(), c.padCount) << "size " << c.size;
        EXPECT_EQ(s.Bytes(), std::string(static_cast<size_t>(c.size), 'x') + std::string(static_cast<size_t>(c.padCount), '\0'));
        EXPECT_EQ(s.Position(), s.Size());
    }
}

}  // namespace
}  // namespace qx
