// File-level reading: stream data with right and wrong lengths, the header,
// the startxref offset (in memory and in files), and the trailer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "qxPDFCrypt.h"
#include "qxPDFParsers_ReaderFixture.h"
#include "qxReadErrors.h"
#include "qxReadFilters.h"

namespace qx {
namespace {

// A file holding some bytes, removed again at the end of the test.
class TempFile {
public:
    // The file name joins the process id and a per-process counter, so each TempFile in a run, and
    // each parallel run, gets its own file.
    explicit TempFile(const std::string& bytes)
        : path_(std::filesystem::temp_directory_path() /
                ("qxparser-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".pdf")) {
        // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
        // before the constructor returns.
        std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Removes the file when the object goes out of scope.
    ~TempFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

struct StreamCase {
    const char* name;
    std::string input;
    // The /Length given to the reader, which may be right, wrong, zero or kUnknownLength.
    int64_t length;
    std::string data;  // expected bytes
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << c.name; }

class ReadStreamDataTable : public testing::TestWithParam<StreamCase> {};

TEST_P(ReadStreamDataTable, CopiesTheDataAndConsumesEndstream) {
    const StreamCase& c = GetParam();
    // " endobj" follows each input so that the keyword search can see what comes after endstream.
    ReaderOver r(c.input + " endobj");
    auto data = r.reader.ReadStreamData(c.length, 1, 0);
    EXPECT_EQ(data->Bytes(), c.data);
    EXPECT_EQ(data->Position(), 0);
    // The reader stops just after endstream, before " endobj", which is at input.size().
    EXPECT_EQ(r.reader.Position(), static_cast<int64_t>(c.input.size()));
}

TEST_P(ReadStreamDataTable, SkippingEndsWhereReadingEnds) {
    const StreamCase& c = GetParam();
    ReaderOver r(c.input + " endobj");
    // Skipping must leave the reader where reading does.
    r.reader.SkipStreamData(c.length);
    EXPECT_EQ(r.reader.Position(), static_cast<int64_t>(c.input.size()));
}

// The bytes between "stream\r\n" and "endstream" are hello plus CR LF, 7 in all. A length of 5
// takes hello and leaves the CR LF as white space before the keyword.
const std::string kHello = "stream\r\nhello\r\nendstream";

// Each case runs in both tests above, and the last argument names the instances after the cases.
// In LengthOneButNoData a length of 1 would take the e of endstream, so the search gives empty
// data. In DataHoldsBinary the length 10 keeps the zero byte and stops after the CR, leaving 3
// data bytes. In DataGluedToTheKeyword the length 9 is wrong, and the search finds the keyword
// right after the 2 data bytes.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReadStreamDataTable,
    testing::Values(
        StreamCase{"RightLength", kHello, 5, "hello"},
        // Searched for: every byte before the keyword is data, the line end included.
        StreamCase{"TooLongSearchedBackward", kHello, 10, "hello\r\n"},
        StreamCase{"TooShortSearchedForward", kHello, 3, "hello\r\n"},
        StreamCase{"FarTooLong", kHello, int64_t(1) << 50, "hello\r\n"},
        StreamCase{"ZeroLength", "stream\r\nendstream", 0, ""},
        StreamCase{"ZeroLengthWithWhiteSpace", "  stream \r\n %c\r\n endstream", 0, ""},
        // Only one CR and one LF after the keyword belong to it.
        StreamCase{"LineEndCR", "stream\rhello\nendstream", 5, "hello"},
        StreamCase{"LineEndLFLF", "stream\n\nhello\nendstream", 6, "\nhello"},
        StreamCase{"BlanksBeforeLineEnd", "stream \t\r\nhello\r\nendstream", 5, "hello"},
        // With the right length, white space and comments may stand before endstream.
        StreamCase{"CommentBeforeEndstream", "stream\nhello %note\r\n endstream", 5, "hello"},
        StreamCase{"LengthOneRight", "stream\nXendstream", 1, "X"},
        StreamCase{"LengthOneButNoData", "stream\nendstream", 1, ""},
        StreamCase{"DataHoldsBinary", std::string("stream\n\0\xff\r\n", 10) + "endstream", 3,
                   std::string("\0\xff\r", 3)},
        // A length that is unknown (negative) or 0 over data: the data runs to the keyword.
        StreamCase{"UnknownLength", kHello, TqxPDFStreamReader::kUnknownLength, "hello\r\n"},
        StreamCase{"ZeroLengthOverData", kHello, 0, "hello\r\n"},
        // "endstream" counts only as a token followed by endobj: not inside a
        // string or a comment, nor before more data or a longer word.
        StreamCase{"KeywordInAStringOneByteShort", "stream\n(see endstream here) Tj\nendstream",
                   std::string("(see endstream here) Tj").size() - 1, "(see endstream here) Tj\n"},
        StreamCase{"KeywordInLongerWords", "stream\n%endstream xendstream endstreamer\nendstream", 3,
                   "%endstream xendstream endstreamer\n"},
        StreamCase{"KeywordBeforeMoreData", "stream\nA\nendstream\nB\nendstream", 3, "A\nendstream\nB\n"},
        StreamCase{"KeywordAtTheVeryStart", "stream\nendstream", TqxPDFStreamReader::kUnknownLength, ""},
        // Binary data may run right up to the keyword.
        StreamCase{"DataGluedToTheKeyword", "stream\n\xd8|endstream", 9, "\xd8|"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(ReadStreamData, ErrorsOfTheKeywordsAlsoWhenSkipping) {
    using Read = void (*)(TqxPDFStreamReader&, int64_t);
    // Lambdas without captures convert to the plain function pointer Read, so both can sit in one
    // list.
    const Read reading = [](TqxPDFStreamReader& r, int64_t length) { r.ReadStreamData(length, 1, 0); };
    const Read skipping = [](TqxPDFStreamReader& r, int64_t length) { r.SkipStreamData(length); };
    for (const Read read : {reading, skipping}) {
        // Builds a fresh reader for each call, so every expectation starts at the beginning of its
        // input.
        auto failure = [read](const std::string& input, int64_t length) {
            return [read, input, length] {
                ReaderOver r(input);
                read(r.reader, length);
            };
        };
        // A misspelled stream keyword raises a different error from the missing endstream below.
        EXPECT_EQ(MessageOf<qxPDFUtils::EStreamReadError>(failure("strem\nabc", 3)), "Error reading PDF stream");
        EXPECT_EQ(MessageOf<qxPDFUtils::EEndStreamError>(failure("stream\r\nhello", 3)), "Expected PDF endstream");
        // With neither endstream nor endobj present, the search finds nothing, whether the length
        // is 3, 0 or -1.
        EXPECT_EQ(MessageOf<qxPDFUtils::EEndStreamError>(failure("stream\r\nhello", 0)), "Expected PDF endstream");
        EXPECT_EQ(MessageOf<qxPDFUtils::EEndStreamError>(failure("stream\r\nhello", -1)), "Expected PDF endstream");
        // A keyword cut short at the end of the data counts as missing.
        EXPECT_EQ(MessageOf<qxPDFUtils::EEndStreamError>(failure("stream\r\nhello\r\nendstrea", 5)),
                  "Expected PDF endstream");
    }
}

// An object that ends ("endobj") with no "endstream" before it: a length
// that fits is believed; without one, the data runs to "endobj". Reading goes
// on at "endobj".
TEST(ReadStreamData, EndobjEndsAStreamWithoutEndstream) {
    struct Case {
        int64_t length;
        std::string data;
        std::string repair;
    };
    // "enxstream" is not the keyword, so endobj is the only end in sight.
    const std::string input = "stream\nhello\nenxstream\nendobj 2 0 obj (more) endobj";
    for (const Case& c : {Case{5, "hello", "endstream missing; the data is /Length long"},
                          Case{TqxPDFStreamReader::kUnknownLength, "hello\nenxstream\n",
                               "no usable /Length and endstream missing; the data runs to endobj"},
                          Case{500, "hello\nenxstream\n",
                               "/Length 500 is wrong and endstream missing; the data runs to endobj"}}) {
        ReaderOver r(input);
        EXPECT_EQ(r.reader.ReadStreamData(c.length, 1, 0)->Bytes(), c.data) << c.length;
        EXPECT_EQ(r.reader.StreamRepair(), c.repair);
        // The reader stops at the start of endobj and leaves it for the caller to read.
        EXPECT_EQ(r.reader.Position(), static_cast<int64_t>(input.find("endobj"))) << c.length;
    }
}

TEST(ReadStreamData, SaysWhatItRepaired) {
    ReaderOver right(kHello);
    right.reader.ReadStreamData(5, 1, 0);
    // A right length leaves the repair text empty.
    EXPECT_EQ(right.reader.StreamRepair(), "");
    ReaderOver wrong(kHello);
    wrong.reader.ReadStreamData(3, 1, 0);
    // The repair text names the /Length that was not believed.
    EXPECT_EQ(wrong.reader.StreamRepair(), "/Length 3 is wrong; the data runs to endstream");
    ReaderOver unknown(kHello);
    unknown.reader.SkipStreamData(TqxPDFStreamReader::kUnknownLength);
    EXPECT_EQ(unknown.reader.StreamRepair(), "no usable /Length; the data runs to endstream");
}

TEST(ReadStreamData, SearchesAcrossBlocksOfLargeDataInMemoryAndInFiles) {
    std::string body(300000, 'x');
    // An 'e' every 997 bytes starts a false match again and again, in every block that is read.
    for (size_t i = 0; i < body.size(); i += 997) body[i] = 'e';  // near-misses of the keyword
    const std::string input = "stream\n" + body + "\nendstream";
    const TempFile file(input);
    // 300000 is exact. The others are too short, one or two off, or past the end of the data, and
    // all fall back to the search.
    for (const int64_t length : {int64_t(300000), int64_t(100), int64_t(150000), int64_t(299999), int64_t(300002),
                                 int64_t(500000)}) {
        // A searched result keeps the LF before endstream; the exact length does not.
        const std::string expected = length == 300000 ? body : body + "\n";
        ReaderOver memory(input);
        EXPECT_EQ(memory.reader.ReadStreamData(length, 1, 0)->Bytes(), expected) << length;
        TFileStream stream(file.Path(), TFileStream::TMode::fmOpenRead);
        TqxPDFStreamReader reader(1, &stream);
        EXPECT_EQ(reader.ReadStreamData(length, 1, 0)->Bytes(), expected) << length;
    }
}

TEST(ReadStreamData, DecryptsWithTheGivenNumbers) {
    TqxPDFDecrypt decryptor;  // RC4: its own output decrypts back to the plain bytes
    TMemoryStream cipher(std::string("hello world"));
    // Encrypts in place with object 12 and generation 1.
    decryptor.DecryptStream(cipher, 12, 1);
    ReaderOver r("stream\n" + std::string(cipher.Bytes()) + "\nendstream");
    r.reader.SetDecryptor(&decryptor);
    // The same numbers give the plain bytes back.
    EXPECT_EQ(r.reader.ReadStreamData(11, 12, 1)->Bytes(), "hello world");
    r.reader.SetPosition(0);
    // Another generation gives a different result.
    EXPECT_NE(r.reader.ReadStreamData(11, 12, 0)->Bytes(), "hello world");
}

struct HeaderCase {
    const char* header;
    TqxPDFVersion version;
};

TEST(ReadHeader, ReadsVersionsUpTo17And20) {
    // Only the digit right after the dot is read, so %PDF-1.45 gives 1.4. Whatever follows that
    // digit does not matter.
    for (const HeaderCase& c : {HeaderCase{"%PDF-1.0\r\n", TqxPDFVersion::pvPDF10}, HeaderCase{"%PDF-1.1\n", TqxPDFVersion::pvPDF11},
                                HeaderCase{"%PDF-1.2 ", TqxPDFVersion::pvPDF12}, HeaderCase{"%PDF-1.3\r", TqxPDFVersion::pvPDF13},
                                HeaderCase{"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", TqxPDFVersion::pvPDF14},
                                HeaderCase{"%PDF-1.5", TqxPDFVersion::pvPDF15}, HeaderCase{"%PDF-1.6<<", TqxPDFVersion::pvPDF16},
                                HeaderCase{"%PDF-1.7\n", TqxPDFVersion::pvPDF17}, HeaderCase{"%PDF-2.0\n", TqxPDFVersion::pvPDF20},
                                HeaderCase{"%PDF-1.45\n", TqxPDFVersion::pvPDF14}}) {
        ReaderOver r(std::string(c.header) + "1 0 obj");
        // The position is moved past the start, yet ReadHeader still finds the header at offset 0.
        r.reader.SetPosition(5);
        EXPECT_EQ(r.reader.ReadHeader(), c.version) << c.header;
    }
}

TEST(ReadHeader, PassesOverJunkWithinTheFirstKilobyte) {
    // The longest junk is 1019 x bytes plus CR LF, 1021 bytes in all, still within the first
    // kilobyte.
    for (const std::string junk : {std::string("\n"), std::string(" "), std::string(1019, 'x') + "\r\n"}) {
        ReaderOver r(junk + "%PDF-1.5\n1 0 obj");
        EXPECT_EQ(r.reader.ReadHeader(), TqxPDFVersion::pvPDF15) << junk.size();
        // HeaderOffset is where %PDF- begins.
        EXPECT_EQ(r.reader.HeaderOffset(), static_cast<int64_t>(junk.size()));
    }
}

TEST(ReadHeader, ReadsLaterMinorVersionsAsTheNewestKnown) {
    // A minor version past the newest known one maps to 1.7 or 2.0 and is flagged as guessed.
    for (const HeaderCase& c : {HeaderCase{"%PDF-1.8\n", TqxPDFVersion::pvPDF17}, HeaderCase{"%PDF-1.9", TqxPDFVersion::pvPDF17},
                                HeaderCase{"%PDF-2.1\n", TqxPDFVersion::pvPDF20}, HeaderCase{"%PDF-2.9%x", TqxPDFVersion::pvPDF20}}) {
        ReaderOver r(c.header);
        EXPECT_EQ(r.reader.ReadHeader(), c.version) << c.header;
        EXPECT_TRUE(r.reader.HeaderVersionGuessed()) << c.header;
    }
    ReaderOver known("%PDF-2.0\n");
    known.reader.ReadHeader();
    // A known version is not flagged.
    EXPECT_FALSE(known.reader.HeaderVersionGuessed());
}

TEST(ReadHeader, RefusesOtherMajorVersionsAndGarbage) {
    struct Refusal {
        const char* header;
        const char* message;
    };
    // The quoted text is the first seven bytes read, or fewer if the data is shorter. A non-digit
    // or missing minor version gives a conversion error instead.
    for (const Refusal& c : {Refusal{"%pdf-1.4\n", "Invalid PDF Header (%pdf-1.)"},
                             Refusal{"%PDF-3.0\n", "Invalid PDF Header (%PDF-3.)"},
                             Refusal{"GIF89a", "Invalid PDF Header (GIF89a)"}, Refusal{"", "Invalid PDF Header ()"},
                             Refusal{"%PDF-1.x\n", "'x' is not a valid integer value"},
                             Refusal{"%PDF-1.\n", "'' is not a valid integer value"}}) {
        EXPECT_EQ(MessageOf<Exception>([&] { ReaderOver(c.header).reader.ReadHeader(); }), c.message) << c.header;
    }
    // Junk is passed over only within the first kilobyte.
    EXPECT_THROW(ReaderOver(std::string(1030, ' ') + "%PDF-1.4").reader.ReadHeader(), qxPDFUtils::EInvalidHeader);
    // A bad minor digit raises EConvertError, not EInvalidHeader.
    EXPECT_THROW(ReaderOver("%PDF-1.x").reader.ReadHeader(), EConvertError);
}

TEST(FindStartXRef, FindsTheLastWholeWordInMemory) {
    struct Case {
        std::string data;
        int64_t offset;
    };
    // The search ignores case, takes the last startxref that stands as a whole word, and reads the
    // number after it. "Xstartxref" and "startxref7" are not whole words, parentheses act as
    // delimiters, 5000000000 needs 64 bits, and from 1.5 only the 1 is read.
    for (const Case& c : {Case{"%PDF-1.4\n...\nstartxref\n1234\n%%EOF\n", 1234}, Case{"STARTXREF 99", 99},
                          Case{"startxref 5\nstartxref\r\n77\r\n%%EOF", 77}, Case{"startxref 1\nXstartxref 2", 1},
                          Case{"startxref 3 startxref7 8", 3}, Case{"startxref\n5000000000\n", 5000000000},
                          Case{"(startxref) 12", 12}, Case{"startxref\n%%EOF 1.5", 1}}) {
        ReaderOver r(c.data);
        r.reader.SetPosition(2);
        EXPECT_EQ(r.reader.FindStartXRef(), c.offset) << c.data;
        // The reader's position is put back after the search.
        EXPECT_EQ(r.reader.Position(), 2);
    }
}

TEST(FindStartXRef, Errors) {
    // Neither keyword stands as a whole word, so none is found.
    EXPECT_EQ(MessageOf<Exception>([] { ReaderOver("xstartxref 5 startxref2 5").reader.FindStartXRef(); }), "Invalid PDF File");
    EXPECT_EQ(MessageOf<Exception>([] { ReaderOver("").reader.FindStartXRef(); }), "Invalid PDF File");
    // A keyword with no number after it, or with one that does not fit 64 bits, raises the offset
    // error.
    EXPECT_EQ(MessageOf<qxPDFUtils::EOffsetError>([] { ReaderOver("startxref\n%%EOF").reader.FindStartXRef(); }),
              "Error reading document. Unable to read offset");
    EXPECT_EQ(MessageOf<qxPDFUtils::EOffsetError>([] { ReaderOver("startxref 99999999999999999999").reader.FindStartXRef(); }),
              "Error reading document. Unable to read offset");
    // Only memory, file and handle streams can be searched.
    TMemoryStream memory(std::string("startxref 5"));
    // A read-only filter wraps the memory stream, and the search refuses this kind of stream.
    TqxReadOnlyFilter filter(&memory);
    TqxPDFStreamReader reader(1, &filter);
    EXPECT_EQ(MessageOf<Exception>([&] { reader.FindStartXRef(); }), "Unexpected Stream Type");
}

TEST(FindStartXRef, FilesGiveTheSameAnswersWhereverTheKeywordStands) {
    const std::string filler(100000, '.');
    // tailFiller is 65524 bytes, so "startxref 22" (12 bytes) plus the filler make up the last
    // 65536 bytes.
    const std::string tailFiller(65536 - 12, '.');  // puts the last keyword exactly at the start of the tail read
    struct Case {
        std::string data;
        int64_t offset;
    };
    // In the third case the X just before that tail makes "Xstartxref" no whole word, which shows
    // only by looking at the byte before the tail. The fourth case has a line feed there instead,
    // so 22 wins.
    for (const Case& c : {Case{"%PDF-1.4\nstartxref\n42\n%%EOF\n", 42},
                          Case{"startxref 11\n" + filler, 11},  // before the tail: the whole file is read
                          Case{"startxref 11\n" + filler + "Xstartxref 22" + tailFiller, 11},
                          Case{"startxref 11\n" + filler + "\nstartxref 22" + tailFiller, 22},
                          Case{filler + "startxref 33\n" + filler + "startxref 44\n%%EOF", 44}}) {
        const TempFile file(c.data);
        TFileStream stream(file.Path(), TFileStream::TMode::fmOpenRead);
        TqxPDFStreamReader reader(1, &stream);
        EXPECT_EQ(reader.FindStartXRef(), c.offset);
        // With a file, the reader is left at the end of the file, unlike the memory case.
        EXPECT_EQ(reader.Position(), static_cast<int64_t>(c.data.size()));
        ReaderOver memory(c.data);
        // The same data in memory gives the same offset.
        EXPECT_EQ(memory.reader.FindStartXRef(), c.offset);
    }
}

TEST(ReadTrailer, ScansToTheKeywordAndReadsTheDictionary) {
    // The scan passes over the xref entries to reach the trailer keyword.
    ReaderOver r("xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \ntrailer\n<</Size 2/Root 1 0 R>>\nstartxref");
    auto trailer = r.reader.ReadTrailer();
    ASSERT_EQ(trailer->Count(), 2);
    EXPECT_EQ(As<TqxPDFIntegerObject>(trailer->GetValue("/Size"))->Value, 2);
    EXPECT_EQ(As<TqxPDFIndirectReference>(trailer->GetValue("/Root"))->ObjectNumber, 1);

    // A misspelled keyword, data that ends early, a startxref before any trailer, or a cut-off
    // keyword all raise the trailer error.
    for (const char* broken : {"xref\n0 1\n0000000000 65535 f \ntrailor <<>>", "xref\n0 1\n", "xref\nstartxref 5\ntrailer <<>>",
                               "xref 0 0 tra"}) {
        EXPECT_EQ(MessageOf<qxPDFUtils::ETrailerError>([&] { ReaderOver(broken).reader.ReadTrailer(); }),
                  "Error reading PDF trailer")
            << broken;
    }
    // A trailer keyword followed by something other than a dictionary raises a type error naming
    // both kinds.
    EXPECT_EQ(MessageOf<ETypeError>([] { ReaderOver("trailer [1]").reader.ReadTrailer(); }),
              "Expected Dictionary Object after trailer, found Array Object");
}

}  // namespace
}  // namespace qx
