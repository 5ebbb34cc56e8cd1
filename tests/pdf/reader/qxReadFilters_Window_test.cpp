// The buffered read adapter must behave exactly like the plain one: the
// reference below does every operation directly on the wrapped stream, and
// each sequence of operations is replayed over buffered adapters on memory and
// on files with several window sizes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <variant>

#include "qxReadFilters.h"

namespace qx {
namespace {

// The operations a step can perform; each is carried out once on the unbuffered reference and once
// on the buffered adapter, and the two outcomes are compared.
enum class Op { ReadChar, PeekChar, UnreadChar, PeekString, ReadString, Skip, Seek, Read, Size, ThroughStream };

// n is the byte count for reads, peeks and skips, and the offset for seeks; origin is used only by
// Seek.
struct Step {
    Op op;
    int64_t n = 0;
    TSeekOrigin origin = TSeekOrigin::soBeginning;
};

// What one step gives back, plus the state after it.
struct Outcome {
    // result holds the returned bytes, or the number a call returned, written as decimal text; an
    // empty string stands for a call that returns nothing.
    std::string result;
    int64_t position;
    bool atEnd;
    bool operator==(const Outcome&) const = default;
};

// Lets gtest print both outcomes when ASSERT_EQ finds a step that differs.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{result=" << testing::PrintToString(o.result) << " position=" << o.position << " atEnd=" << o.atEnd
              << "}";
}

// The adapter without a buffer: every operation on the wrapped stream itself.
class Reference {
public:
    explicit Reference(TStream& s) : s_(s) {}

    // The position is read from the wrapped stream after the step, so every skip, seek and unread
    // shows up in the outcome.
    Outcome Do(const Step& step) {
        std::string r = Run(step);
        return {r, s_.Position(), atEnd_};
    }

private:
    // failed_ marks a ReadChar that got no byte; the next UnreadChar then leaves the position
    // alone instead of stepping back over a byte that was never read, and then clears the mark.
    std::string Run(const Step& step) {
        uint8_t b = 0;
        switch (step.op) {
            case Op::ReadChar:
                failed_ = s_.Read(&b, 1) != 1;
                return std::to_string(failed_ ? 0 : b);
            case Op::PeekChar: {
                const bool got = s_.Read(&b, 1) == 1;
                // AtEnd changes only here: it is true when the peeked byte was the last one or
                // there was none, and it keeps that value until the next PeekChar.
                atEnd_ = s_.Position() == s_.Size();
                if (got) s_.Seek(-1, TSeekOrigin::soCurrent);
                return std::to_string(got ? b : 0);
            }
            case Op::UnreadChar:
                // Example: at the end of 8 bytes, a failed ReadChar followed by two UnreadChars
                // stays at 8 and then goes to 7.
                if (!failed_) s_.Seek(-1, TSeekOrigin::soCurrent);
                failed_ = false;
                return {};
            case Op::PeekString: {
                std::string bytes = ReadUpTo(step.n);
                // Seeks back only by the number of bytes actually read, so a peek near the end
                // returns fewer bytes and leaves the position where it was.
                s_.Seek(-static_cast<int64_t>(bytes.size()), TSeekOrigin::soCurrent);
                return bytes;
            }
            case Op::ReadString:
            case Op::Read:
                // A zero-length read leaves a pending failed ReadChar in force, so the following
                // UnreadChar still does not step back.
                if (step.n > 0) failed_ = false;
                return ReadUpTo(step.n);
            case Op::Skip:
                failed_ = false;
                s_.Seek(step.n, TSeekOrigin::soCurrent);
                return {};
            case Op::Seek:
                // Seek to -1 is refused with any origin: nothing moves, failed_ is kept, and the
                // answer is -1.
                if (step.n == -1) return "-1";
                // Seek(0, soCurrent) only asks for the position, so it does not clear a pending
                // failed ReadChar.
                if (step.n != 0 || step.origin != TSeekOrigin::soCurrent) failed_ = false;
                return std::to_string(s_.Seek(step.n, step.origin));
            case Op::Size:
                return std::to_string(s_.Size());
            case Op::ThroughStream:
                return ThroughStream(s_);
        }
        return {};
    }

    std::string ReadUpTo(int64_t n) {
        // A negative count reads nothing; the string is then cut down to the number of bytes Read
        // returned.
        std::string bytes(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
        bytes.resize(static_cast<size_t>(s_.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
        return bytes;
    }

public:
    // Someone else reads one byte straight from the wrapped stream.
    static std::string ThroughStream(TStream& s) {
        // Reads one byte straight from the wrapped stream and reports where it started, so the
        // adapter has to follow a position that was moved underneath it.
        const int64_t before = s.Position();
        uint8_t b = 0;
        const int64_t got = s.Read(&b, 1);
        return std::to_string(before) + ":" + std::to_string(got ? b : 0);
    }

private:
    TStream& s_;
    bool atEnd_ = false;
    bool failed_ = false;
};

// Maps each Op onto the adapter's own method and takes Position and AtEnd from the adapter rather
// than from the wrapped stream.
Outcome DoBuffered(TqxRandomAccessFilter& f, const Step& step) {
    std::string r;
    switch (step.op) {
        case Op::ReadChar: r = std::to_string(f.ReadChar()); break;
        case Op::PeekChar: r = std::to_string(f.PeekChar()); break;
        case Op::UnreadChar: f.UnreadChar(); break;
        case Op::PeekString: r = f.PeekString(step.n); break;
        case Op::ReadString: r = f.ReadString(step.n); break;
        case Op::Skip: f.Skip(step.n); break;
        case Op::Seek: r = std::to_string(f.Seek(step.n, step.origin)); break;
        case Op::Read: {
            r.assign(static_cast<size_t>(std::max<int64_t>(step.n, 0)), '\0');
            // Through the virtual call, as any TStream user would.
            r.resize(static_cast<size_t>(static_cast<TStream&>(f).Read(r.data(), step.n)));
            break;
        }
        case Op::Size: r = std::to_string(f.Size()); break;
        // Goes through the adapter's Stream(), so this read moves the same stream the adapter
        // wraps.
        case Op::ThroughStream: r = Reference::ThroughStream(*f.Stream()); break;
    }
    return {r, f.Position(), f.AtEnd()};
}

std::string TestData(size_t size) {
    std::string data;
    // 37 is odd and so coprime with 256, which means any 256 consecutive positions hold different
    // bytes; for example byte 0 is 11 and byte 1 is 48.
    for (size_t i = 0; i < size; ++i) data.push_back(static_cast<char>((i * 37 + 11) % 256));
    return data;
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        // The process id and a counter keep the names distinct, both between test processes and
        // between files made in one run.
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("ferrask-readfilter-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        TFileStream out(path_.string(), TFileStream::TMode::fmCreate);
        out.WriteString(bytes);
        out.Close();
    }
    ~TempFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Replays steps over the reference and over each buffered variant; every
// outcome must be the same.
void ExpectSameAsReference(const std::string& data, const std::vector<Step>& steps) {
    TMemoryStream refStream(data);
    Reference ref(refStream);
    std::vector<Outcome> expected;
    for (const Step& s : steps) expected.push_back(ref.Do(s));

    // Each window gets fresh streams, so every variant starts at position 0, just as the reference
    // did.
    TempFile file(data);
    // Window -1: a mapped file, 0: a memory stream; both are read in place.
    for (int64_t window :
         {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{3}, int64_t{16}, TqxReadOnlyFilter::kDefaultWindowSize}) {
        TMemoryStream mem(data);
        TFileStream disk(file.Path(), TFileStream::TMode::fmOpenRead);
        const std::unique_ptr<TStream> mapped = TMappedFileStream::OpenWhole(file.Path());
        TStream& wrapped = window == -1 ? *mapped : window == 0 ? static_cast<TStream&>(mem) : disk;
        SCOPED_TRACE(window == -1 ? "mapped" : window == 0 ? "memory" : "file, window " + std::to_string(window));
        // Windows -1 and 0 are passed as 1, because those streams are read in place.
        TqxRandomAccessFilter f(&wrapped, std::max<int64_t>(window, 1));
        for (size_t i = 0; i < steps.size(); ++i) {
            // Stops at the first step that differs, since every step after it would differ as
            // well.
            ASSERT_EQ(DoBuffered(f, steps[i]), expected[i]) << "step " << i;
        }
    }
}

Step Seek(int64_t n, TSeekOrigin o = TSeekOrigin::soBeginning) { return {Op::Seek, n, o}; }
Step Read(int64_t n) { return {Op::Read, n}; }
Step PeekString(int64_t n) { return {Op::PeekString, n}; }
Step ReadString(int64_t n) { return {Op::ReadString, n}; }
Step Skip(int64_t n) { return {Op::Skip, n}; }
const Step kReadChar{Op::ReadChar};
const Step kPeekChar{Op::PeekChar};
const Step kUnreadChar{Op::UnreadChar};
const Step kThroughStream{Op::ThroughStream};

std::vector<Step> Repeat(const Step& s, int n) { return std::vector<Step>(static_cast<size_t>(n), s); }

struct Scenario {
    const char* name;
    size_t dataSize;
    std::vector<Step> steps;
};

std::vector<Step> Concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Follows the lexer's habit of peeking before each read; with 103 pairs over 100 bytes, the last
// three pairs run past the end.
std::vector<Step> PeekThenRead(int n) {
    std::vector<Step> steps;
    for (int i = 0; i < n; ++i) {
        steps.push_back(kPeekChar);
        steps.push_back(kReadChar);
    }
    return steps;
}

// A keyword search stepping backwards one byte at a time.
std::vector<Step> BackwardSearch(int64_t from, int count) {
    std::vector<Step> steps;
    for (int d = 0; d < count; ++d) {
        steps.push_back(Seek(from - d));
        steps.push_back(ReadString(9));
    }
    return steps;
}

TEST(ReadFilterBuffering, ScenariosMatchUnbufferedReading) {
    const std::vector<Scenario> scenarios = {
        {"lexing the whole data and past its end", 100, Concat({PeekThenRead(103), Repeat(kUnreadChar, 3)})},
        {"read past the end, then step back", 40, Concat({{Seek(38)}, Repeat(kReadChar, 4), Repeat(kUnreadChar, 3), {kReadChar}})},
        {"unread across window starts", 100, Concat({{Seek(17)}, Repeat(kUnreadChar, 20), {kReadChar, kPeekChar}})},
        {"unread at position 0", 10, {kUnreadChar, kReadChar, kUnreadChar, kUnreadChar, kPeekChar}},
        {"backward keyword search", 100, BackwardSearch(95, 40)},
        {"seek beyond the end", 20, {Seek(25), kPeekChar, kReadChar, kUnreadChar, Seek(19), kPeekChar, Seek(20), kPeekChar}},
        {"skips before the start and beyond the end", 30, {Seek(2), Skip(-5), kReadChar, Skip(40), kPeekChar, Skip(-45), kPeekChar}},
        {"large reads across windows", 100, {Seek(5), Read(80), kPeekChar, Read(50), Seek(1), Read(1000), kUnreadChar}},
        {"peek strings near the end", 100, {Seek(96), PeekString(9), kReadChar, PeekString(0), Seek(99), kPeekChar, PeekString(3)}},
        {"seek -1 is refused with any origin", 50, {Seek(10), Seek(-1), Seek(-1, TSeekOrigin::soCurrent), Seek(-1, TSeekOrigin::soEnd)}},
        {"seeks relative to current and end", 50, {Seek(-3, TSeekOrigin::soEnd), kPeekChar, Seek(-10, TSeekOrigin::soCurrent), kReadChar, Seek(0, TSeekOrigin::soCurrent), {Op::Size}}},
        {"someone else reads through the wrapped stream", 60, Concat({Repeat(kReadChar, 20), {kThroughStream, kReadChar, kUnreadChar, kThroughStream, kThroughStream, Seek(59), kThroughStream, kPeekChar}})},
        {"empty data", 0, {kPeekChar, kReadChar, kUnreadChar, PeekString(4), ReadString(2), Skip(3), kPeekChar}},
        {"one byte", 1, {kPeekChar, kReadChar, kPeekChar, kUnreadChar, kPeekChar, ReadString(5)}},
        {"a failed ReadChar is not stepped back over, the next unread is", 8, {Seek(8), kReadChar, kPeekChar, PeekString(2), kUnreadChar, kUnreadChar, kReadChar}},
    };
    // Each scenario builds its own data of the given size and replays its steps through every
    // variant.
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ExpectSameAsReference(TestData(s.dataSize), s.steps);
    }
}

TEST(ReadFilterBuffering, RandomSequencesMatchUnbufferedReading) {
    // Deterministic: the same seeds every run.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        // Seed 3 uses 17 bytes, one more than the 16-byte window, so that window edges near the
        // end get exercised.
        const int64_t size = seed == 3 ? 17 : 100;
        auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
        std::vector<Step> steps;
        for (int i = 0; i < 3000; ++i) {
            // The bounds are inclusive, so there are 12 cases, and ReadChar and PeekChar each come
            // up twice as often as the others.
            switch (pick(0, 11)) {
                case 0: case 1: steps.push_back(kReadChar); break;
                case 2: case 3: steps.push_back(kPeekChar); break;
                case 4: steps.push_back(kUnreadChar); break;
                case 5: steps.push_back(PeekString(pick(0, 12))); break;
                case 6: steps.push_back(ReadString(pick(0, 12))); break;
                case 7: steps.push_back(Skip(pick(-20, 20))); break;
                // Targets before the start are left out: there the file and the
                // memory stream answer differently, and that is theirs to decide.
                case 8: steps.push_back(Seek(pick(-1, size + 3))); break;
                case 9: steps.push_back(Seek(pick(-3, 0), TSeekOrigin::soEnd)); break;
                case 10: steps.push_back(Read(pick(0, 40))); break;
                case 11: steps.push_back(kThroughStream); break;
            }
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameAsReference(TestData(static_cast<size_t>(size)), steps);
    }
}

TEST(ReadFilterBuffering, SeekBeforeStartIsTheWrappedStreamsAnswer) {
    // A file refuses with -1, a memory stream stays and answers its position.
    const std::string data = TestData(10);
    TempFile file(data);
    TFileStream disk(file.Path(), TFileStream::TMode::fmOpenRead);
    TMemoryStream mem(data);
    // The adapter starts at the wrapped stream's position, 4; its ReadChar moves it to 5, and
    // seeking -8 from there aims at -3.
    for (auto [wrapped, expected] : {std::pair<TStream*, int64_t>{&disk, -1}, {&mem, 5}}) {
        wrapped->SetPosition(4);
        TqxRandomAccessFilter f(wrapped, 4);
        f.ReadChar();
        EXPECT_EQ(f.Seek(-8, TSeekOrigin::soCurrent), expected);
        // Whatever the wrapped stream answers, the adapter's position stays at 5, and the next
        // byte read is data[5].
        EXPECT_EQ(f.Position(), 5);
        EXPECT_EQ(f.ReadChar(), static_cast<uint8_t>(data[5]));
    }
}

TEST(ReadFilterBuffering, FollowsDataWrittenThroughTheWrappedStream) {
    TMemoryStream mem("ab");
    TqxRandomAccessFilter f(&mem);
    f.SetPosition(2);
    // Reading at the end fails and returns 0, and this failure is still pending when UnreadChar
    // runs later.
    EXPECT_EQ(f.ReadChar(), 0);
    // The bytes move to a larger block; the adapter must not keep the old one.
    TStream* wrapped = f.Stream();
    // Keeping the wrapped stream at the adapter's position, 2, is what makes this write append
    // right after "ab", giving 5002 bytes.
    wrapped->WriteString(std::string(5000, 'c'));
    wrapped->SetPosition(2);
    // The adapter picks up both the position reset directly on the wrapped stream and the bytes
    // that were newly written.
    EXPECT_EQ(f.PeekChar(), 'c');
    f.UnreadChar();
    EXPECT_EQ(f.Position(), 2) << "the failed ReadChar is still the one to step back over";
    EXPECT_EQ(f.ReadString(3), "ccc");
    // Position 5001 holds the last byte, so peeking there returns 'c' and also sets AtEnd.
    f.SetPosition(5001);
    EXPECT_EQ(f.PeekChar(), 'c');
    EXPECT_TRUE(f.AtEnd());
}

TEST(ReadFilterBuffering, LeavesTheWrappedStreamAtItsPositionWhenDestroyed) {
    TempFile file(TestData(100));
    TFileStream disk(file.Path(), TFileStream::TMode::fmOpenRead);
    disk.SetPosition(30);
    {
        TqxRandomAccessFilter f(&disk, 16);
        EXPECT_EQ(f.Position(), 30);
        f.ReadString(25);
        f.UnreadChar();
    }
    // 30 plus 25 read is 55, and one unread makes 54; a 16-byte window may have read further
    // ahead, but destroying the adapter puts the file back at its logical position.
    EXPECT_EQ(disk.Position(), 54);
}

}  // namespace
}  // namespace qx
