/*
 * Checks the Flate filter against zlib data from another writer and its four compression levels as
 * the zlib header records them. It covers decoding of cut data, data with trailing bytes, corrupt
 * data and data that needs a preset dictionary. The decoded-size cap is checked at the exact
 * boundary. The stream forms read their whole source and return a result positioned at 0.
 */
#include <gtest/gtest.h>

#include "pdf/TestSupport.h"
#include "qxFilters.h"
#include "qxZLib.h"

namespace qx {
namespace {

using test::Fixture;
using test::MessageOf;

// Vectors made by Python's zlib at levels 0, 1, default and 9.
TEST(FlateFilter, DecodesWhatAnotherZlibWriterMade) {
    const std::string plain = Fixture("filters/text.txt");
    for (const char* name : {"text.zlib0", "text.zlib1", "text.zlibdefault", "text.zlib9"}) {
        TqxFlateFilter f;
        EXPECT_EQ(f.DecodeString(Fixture(std::string("filters/") + name)), plain) << name;
    }
}

TEST(FlateFilter, CompressesAtTheFourLevels) {
    const std::string plain = Fixture("filters/text.txt");
    // The zlib header's FLEVEL bits name the level class zlib used.
    struct Case {
        int level, flevel;
    };
    // Levels 0 and 1 both give FLEVEL 0, level 2 gives 2 and level 3 gives 3. FLEVEL is the top
    // two bits of the second header byte, hence the shift by 6.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 3}}) {
        TqxFlateFilter f;
        const std::string packed = f.CompressString(plain, c.level);
        EXPECT_EQ(static_cast<uint8_t>(packed[1]) >> 6, c.flevel) << "level " << c.level;
        EXPECT_EQ(f.DecodeString(packed), plain);
        if (c.level == 0) {
            // Stored blocks copy the input and add framing, so the output is larger than the
            // input.
            EXPECT_GT(packed.size(), plain.size()) << "level 0 stores";
        } else {
            EXPECT_LT(packed.size(), plain.size() / 4);
        }
    }
    // Levels above 3 are refused.
    EXPECT_THROW(TqxFlateFilter().CompressString(plain, 4), qxZLib::EZCompressionError);
}

TEST(FlateFilter, CutDataGivesWhatWasDecodedBeforeTheCut) {
    const std::string plain = Fixture("filters/text.txt");
    // In stored data, half the bytes hold roughly half the text verbatim, so more than a third
    // comes through, and it must be an exact prefix of the text.
    const std::string packed = Fixture("filters/text.zlib0");  // stored: the cut lands mid-text
    const std::string decoded = TqxFlateFilter().DecodeString(packed.substr(0, packed.size() / 2));
    EXPECT_GT(decoded.size(), plain.size() / 3);
    EXPECT_EQ(decoded, plain.substr(0, decoded.size()));
    // Empty input decodes to an empty result without an error.
    EXPECT_EQ(TqxFlateFilter().DecodeString(""), "");
}

TEST(FlateFilter, BytesAfterTheZlibStreamAreIgnored) {
    const std::string packed = Fixture("filters/text.zlib9");
    EXPECT_EQ(TqxFlateFilter().DecodeString(packed + "\r\n"), Fixture("filters/text.txt"));
}

TEST(FlateFilter, ZlibErrorsRaiseWithZlibsMessage) {
    std::string badCheck = Fixture("filters/text.zlib9");
    // The last byte belongs to the Adler-32 trailer, so flipping one of its bits makes only the
    // check fail.
    badCheck.back() ^= 1;
    struct Case {
        const char* what;
        std::string data;
        const char* message;
    };
    const Case cases[] = {
        {"wrong check value", badCheck, "incorrect data check"},
        {"not zlib data", "hello world", "incorrect header check"},
        {"preset dictionary", Fixture("filters/text.zdict"), "need dictionary"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf<qxZLib::EZDecompressionError>([&] { TqxFlateFilter().DecodeString(c.data); }), c.message)
            << c.what;
    }
    // Decompression errors can also be caught as the base zlib error type.
    EXPECT_THROW(throw qxZLib::EZDecompressionError("x"), qxZLib::EZLibError);
}

TEST(FlateFilter, DecodedSizeIsCapped) {
    // 4,000,000 zero bytes compress to under 10,000, a ratio of more than 400 to 1.
    const std::string bomb = qxZLib::ZCompress(std::string(4'000'000, '\0'), 9);
    ASSERT_LT(bomb.size(), 10'000u);
    TqxFlateFilter f;
    EXPECT_EQ(f.MaxDecodedSize(), TqxFilter::kDefaultMaxDecodedSize);
    f.SetMaxDecodedSize(1'000'000);
    EXPECT_EQ(MessageOf<qxFilters::EDecodedSizeError>([&] { f.DecodeString(bomb); }),
              "Decoded stream data exceeds the limit of 1000000 bytes");
    // One byte under the decoded size still fails; a limit exactly equal to it succeeds.
    f.SetMaxDecodedSize(3'999'999);
    EXPECT_THROW(f.DecodeString(bomb), qxFilters::EDecodedSizeError);
    f.SetMaxDecodedSize(4'000'000);
    EXPECT_EQ(f.DecodeString(bomb).size(), 4'000'000u);
}

TEST(FlateFilter, StreamFormsReadTheWholeSource) {
    const std::string plain = Fixture("filters/text.txt");
    TMemoryStream source(Fixture("filters/text.zlib9"));
    // With the source positioned at its end, the decoder must still read from the start.
    source.Seek(0, TSeekOrigin::soEnd);
    auto decoded = TqxFlateFilter().DecodeStream(source);
    EXPECT_EQ(decoded->Bytes(), plain);
    // The result comes back rewound to position 0, ready to read.
    EXPECT_EQ(decoded->Position(), 0);

    TMemoryStream text(plain);
    // Compression also reads from the start, so the round trip gives back the whole text.
    text.SetPosition(100);
    auto packed = TqxFlateFilter().CompressStream(text, 3);
    EXPECT_EQ(TqxFlateFilter().DecodeString(packed->Bytes()), plain);
    // Flate offers no plain encoding.
    EXPECT_EQ(TqxFlateFilter().EncodeStream(text), nullptr);
    EXPECT_EQ(TqxFlateFilter().EncodeString(plain), "");
}

}  // namespace
}  // namespace qx
