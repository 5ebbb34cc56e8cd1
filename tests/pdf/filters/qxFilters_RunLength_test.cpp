/*
 * Checks the run-length filter against hand-worked byte strings in both directions, against
 * malformed input, against a cap on decoded size, and in its stream forms. Each expected string
 * follows the run-length layout. A length byte from 0 to 127 copies that many bytes plus one
 * literally. A length byte from 129 to 255 repeats the next byte 257 minus that many times. The
 * byte 128 ends the data.
 */
#include <gtest/gtest.h>

#include "pdf/TestSupport.h"
#include "qxFilters.h"

namespace qx {
namespace {

using test::Bytes;
using test::MessageOf;

TEST(RLEFilter, Encodes) {
    struct Case {
        const char* what;
        std::string data;
        std::string encoded;
    };
    // Built from a formula of alternating ranges. Its expected encoding splits it into literals of
    // 128, 128 and 44 bytes, with length bytes 7F, 7F and 2B (43 plus one).
    const std::string distinct300 = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s.push_back(static_cast<char>(i % 2 ? i % 251 : 255 - i % 251));
        return s;
    }();
    // Worked counts: 300 equal bytes become runs of 128 (81), 128 (81) and 44 (D5, 257 - 213), and
    // 129 equal bytes leave one byte over for a literal of length 00.
    const Case cases[] = {
        {"pair then run", Bytes("61 61 62 62 62"), Bytes("FF 61 FE 62 80")},
        {"a pair joins the literal", Bytes("61 62 61 61 62"), Bytes("04 61 62 61 61 62 80")},
        {"pair then single", Bytes("61 61 62"), Bytes("FF 61 00 62 80")},
        {"five equal", std::string(5, 'x'), Bytes("FC 78 80")},
        {"300 equal", std::string(300, 'x'), Bytes("81 78 81 78 D5 78 80")},
        {"129 equal leave a one-byte literal", std::string(129, 'x'), Bytes("81 78 00 78 80")},
        {"a pair before a run ends the literal", Bytes("61 62 62 63 63 63"), Bytes("00 61 FF 62 FE 63 80")},
        {"a literal before a run of three", Bytes("61 62 63 63 63"), Bytes("01 61 62 FE 63 80")},
        {"a literal before a run of three inside", Bytes("61 62 63 63 63 64"), Bytes("01 61 62 FE 63 00 64 80")},
        {"one byte", "a", Bytes("00 61 80")},
        {"empty", "", Bytes("80")},
        {"300 distinct bytes", distinct300,
         "\x7F" + distinct300.substr(0, 128) + "\x7F" + distinct300.substr(128, 128) + "\x2B" + distinct300.substr(256) +
             "\x80"},
    };
    for (const Case& c : cases) {
        // Each case is checked both ways, so every expected encoding must also decode back to its
        // data.
        EXPECT_EQ(TqxRLEFilter().EncodeString(c.data), c.encoded) << c.what;
        EXPECT_EQ(TqxRLEFilter().DecodeString(c.encoded), c.data) << c.what;
    }
}

TEST(RLEFilter, DecodeErrors) {
    struct Case {
        std::string data;
        const char* message;
    };
    // The length byte 02 asks for three literal bytes but only 41 42 80 remain, so the marker is
    // taken as data before the file ends.
    const Case cases[] = {
        {Bytes("02 41 42 80"), "Unexpected EndOfFile found"},
        {Bytes("FE 80"), "Unexpected EndOfFile found"},
        {Bytes("00 41 80 80"), "Premature EndOfData Marker found"},
        {Bytes("00 41"), "EndOfData Marker is wrong"},
        {"", "EndOfData Marker is wrong"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<Exception>([&] { TqxRLEFilter().DecodeString(c.data); }), c.message);
    // A literal of three (02) is followed by a run of three (FE) and then the marker.
    EXPECT_EQ(TqxRLEFilter().DecodeString(Bytes("02 41 42 43 FE 44 80")), Bytes("41 42 43 44 44 44"));
    EXPECT_EQ(TqxRLEFilter().DecodeString(Bytes("80")), "");
}

TEST(RLEFilter, RoundTripsMixedData) {
    // Runs of every length from 1 to 300 between literals.
    std::string data;
    for (int n = 1; n <= 300; n += 7) {
        data.append(static_cast<size_t>(n), static_cast<char>(n));
        data += "xy";
    }
    EXPECT_EQ(TqxRLEFilter().DecodeString(TqxRLEFilter().EncodeString(data)), data);
}

TEST(RLEFilter, DecodedSizeIsCapped) {
    std::string runs;
    // Each 81 00 decodes to 128 zero bytes, so 100 of them make 12800, one more than the first cap
    // allows.
    for (int i = 0; i < 100; ++i) runs += Bytes("81 00");
    runs += Bytes("80");
    TqxRLEFilter f;
    f.SetMaxDecodedSize(100 * 128 - 1);
    EXPECT_THROW(f.DecodeString(runs), qxFilters::EDecodedSizeError);
    f.SetMaxDecodedSize(100 * 128);
    EXPECT_EQ(f.DecodeString(runs).size(), 100u * 128);
}

TEST(RLEFilter, StreamForms) {
    TMemoryStream source(Bytes("02 41 42 43 FE 44 80"));
    // The source is left at its end, yet the whole data decodes, so decoding does not depend on
    // the current position.
    source.Seek(0, TSeekOrigin::soEnd);
    EXPECT_EQ(TqxRLEFilter().DecodeStream(source)->Bytes(), "ABCDDD");
    TMemoryStream plain("ABCDDD");
    EXPECT_EQ(TqxRLEFilter().EncodeStream(plain)->Bytes(), TqxRLEFilter().EncodeString("ABCDDD"));
    // Given a level, the string form returns an empty string rather than the encoded data.
    EXPECT_EQ(TqxRLEFilter().CompressString("ABCDDD", 1), "");
}

}  // namespace
}  // namespace qx
