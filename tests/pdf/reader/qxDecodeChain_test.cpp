/*
 * Checks how PDF filter names become decode filters and how stream data runs through the chain
 * they form. GetDecodeFilter maps one name to a TqxDecodeFilter, and GetDecodeFilters maps a name
 * or an array of names to a list in the same order. DecodeStreamData runs that list over a copy of
 * the data, optionally under a size limit. ApplyDecodeFilter applies one filter to a stream in
 * place, and DecodeStringData applies one to a string. The tests trace encoded fixtures through
 * each filter, check that a filter's own errors reach the caller as they are, and check that every
 * name is validated before any byte is decoded.
 */
#include <gtest/gtest.h>

#include "pdf/TestSupport.h"
#include "qxDecodeChain.h"
#include "qxFilters.h"
#include "qxReadErrors.h"
#include "qxTextSearch.h"
#include "qxZLib.h"

namespace qx {
namespace {

using test::Fixture;
using test::MessageOf;
using F = TqxDecodeFilter;

// Returns the base type, so the result can fill a unique_ptr<TqxPDFObject> field or serve as a
// filter value directly.
std::unique_ptr<TqxPDFObject> Name(const char* n) { return std::make_unique<TqxPDFNameObject>(n); }

// Keeps the given order, which is the order in which the filters run.
std::unique_ptr<TqxPDFArrayObject> Names(std::initializer_list<const char*> names) {
    auto array = std::make_unique<TqxPDFArrayObject>();
    for (const char* n : names) array->Add(Name(n));
    return array;
}

// Decodes a string through the given filter value and returns the bytes as a string. The temporary
// input stream is only read.
std::string Decode(const std::string& data, const TqxPDFObject* filter) {
    return std::string(DecodeStreamData(TMemoryStream(data), filter)->Bytes());
}

TEST(DecodeChain, FilterNames) {
    const std::pair<const char*, F> known[] = {
        {"/ASCIIHexDecode", F::ftASCIIHexDecode}, {"/ASCII85Decode", F::ftASCII85Decode},
        {"/A85", F::ftASCII85Decode},             {"/FlateDecode", F::ftFlateDecode},
        {"/RunLengthDecode", F::ftRunLengthDecode}, {"/LZWDecode", F::ftLZWDecode},
        {"/CCITTFaxDecode", F::ftCCITTFaxDecode}, {"/DCTDecode", F::ftDCTDecode},
        // Abbreviations, as inline images use them.
        {"/AHx", F::ftASCIIHexDecode}, {"/LZW", F::ftLZWDecode}, {"/Fl", F::ftFlateDecode},
        {"/RL", F::ftRunLengthDecode}, {"/CCF", F::ftCCITTFaxDecode}, {"/DCT", F::ftDCTDecode},
    };
    // Each name must map to its filter.
    for (auto [name, filter] : known) {
        EXPECT_EQ(GetDecodeFilter(name), filter) << name;
        // The writer's way back from a full name to the value.
        if (std::string_view(name).ends_with("Decode")) {
            EXPECT_EQ(IndexOfText(DecodeFilterNames, name), static_cast<int>(filter)) << name;
        }
    }
    // Names must match exactly. A different ending, lower case, a missing slash, an unknown filter
    // or the empty string all raise, and the message quotes the name as given, e.g. "Unsupported
    // filter ()" for the empty one.
    for (const char* unknown : {"/Flate", "/flatedecode", "FlateDecode", "/JBIG2Decode", ""}) {
        EXPECT_EQ(MessageOf<qxPDFUtils::EUnsupportedFilterError>([&] { GetDecodeFilter(unknown); }),
                  std::string("Unsupported filter (") + unknown + ")");
    }
}

TEST(DecodeChain, FilterValues) {
    // A single name gives a list of one filter.
    EXPECT_EQ(GetDecodeFilters(*Name("/FlateDecode")), TqxDecodeFilters{F::ftFlateDecode});
    // Array order is kept: ASCII85 runs first and DCT last.
    EXPECT_EQ(GetDecodeFilters(*Names({"/ASCII85Decode", "/FlateDecode", "/DCTDecode"})),
              (TqxDecodeFilters{F::ftASCII85Decode, F::ftFlateDecode, F::ftDCTDecode}));
    // An empty array gives an empty list, meaning no decoding.
    EXPECT_EQ(GetDecodeFilters(TqxPDFArrayObject()), TqxDecodeFilters{});

    EXPECT_EQ(MessageOf<qxPDFUtils::EUnexpectedFilterObject>([] { GetDecodeFilters(TqxPDFDictObject()); }),
              "Unexpected filter object, found (Dictionary Object)");
    // Only a name or an array counts as a filter value, so an integer raises just as the
    // dictionary does.
    EXPECT_THROW(GetDecodeFilters(TqxPDFIntegerObject(2)), qxPDFUtils::EUnexpectedFilterObject);
    auto mixed = Names({"/FlateDecode"});
    mixed->AddInteger(3);
    // A non-name inside an array raises a type error instead, a different class from the one
    // raised for a wrong outer value.
    EXPECT_THROW(GetDecodeFilters(*mixed), ETypeError);
}

TEST(DecodeChain, DecodesEachFilterNamed) {
    const std::string plain = Fixture("filters/text.txt");
    const std::string zlib = Fixture("filters/text.zlib9");
    const std::string a85OfZlib = TqxAscii85Filter().EncodeString(zlib);
    const std::string jpeg = "\xFF\xD8 not really a JPEG \xFF\xD9\r\n";
    // Built with an explicit length because of the embedded zero byte, which would otherwise end
    // the literal.
    const std::string fax("\x00\x01\n", 3);
    struct Case {
        const char* what;
        std::string data;
        std::unique_ptr<TqxPDFObject> filter;
        std::string decoded;
    };
    // In the RunLength case the literal is split so that \x02 does not take in the hex digits ABC.
    // The length byte 2 copies the next three bytes ABC, 0xFE repeats D 257 - 254 = 3 times, and
    // 0x80 ends the data, giving ABCDDD.
    Case cases[] = {
        {"no filter gives a copy", "raw\r\n", nullptr, "raw\r\n"},
        {"Flate with CR LF after the zlib data", zlib + "\r\n", Name("/FlateDecode"), plain},
        {"ASCII85 first, then Flate", a85OfZlib + "\n", Names({"/ASCII85Decode", "/FlateDecode"}), plain},
        {"/A85", a85OfZlib, Name("/A85"), zlib},
        {"JPEG left as stored", jpeg, Name("/DCTDecode"), jpeg},
        {"JPEG after Flate", TqxFlateFilter().CompressString(jpeg, 2), Names({"/FlateDecode", "/DCTDecode"}), jpeg},
        {"CCITT left as stored", fax, Name("/CCITTFaxDecode"), fax},
        {"ASCIIHex without its end marker", "4142", Name("/ASCIIHexDecode"), "AB"},
        {"ASCIIHex with CR LF after the marker", "41 42>\r\n", Name("/ASCIIHexDecode"), "AB"},
        {"RunLength", "\x02" "ABC\xFE" "D\x80", Name("/RunLengthDecode"), "ABCDDD"},
        {"LZW from ImageMagick", Fixture("filters/imagemagick-lzw.raw"), Names({"/LZWDecode"}),
         Fixture("filters/imagemagick-lzw.decoded")},
        {"ASCII85 from ImageMagick, ending in a line feed", Fixture("filters/imagemagick-a85.raw"),
         Name("/ASCII85Decode"), Fixture("filters/imagemagick-a85.decoded")},
    };
    for (const Case& c : cases) {
        const TMemoryStream data(c.data);
        // A null filter means the data is copied unchanged.
        const auto decoded = DecodeStreamData(data, c.filter.get());
        EXPECT_EQ(decoded->Bytes(), c.decoded) << c.what;
        // The result is rewound, ready to be read from its start.
        EXPECT_EQ(decoded->Position(), 0) << c.what;
        // The input is only read and must keep its bytes.
        EXPECT_EQ(data.Bytes(), c.data) << c.what << ": the caller's data is not changed";
    }
}

TEST(DecodeChain, ErrorsOfTheFiltersPassThrough) {
    // The length byte 2 calls for three literal bytes. These use up A, B and 0x80, so no end
    // marker follows and the filter's own end-of-file error comes out.
    EXPECT_EQ(MessageOf<Exception>([] { Decode("\x02" "AB\x80", Name("/RunLengthDecode").get()); }),
              "Unexpected EndOfFile found");
    // The error class from the zlib wrapper reaches the caller unchanged.
    EXPECT_THROW(Decode("not zlib", Names({"/FlateDecode"}).get()), qxZLib::EZDecompressionError);
    // The error raised is the unsupported-filter one, not a hex or Flate error.
    EXPECT_THROW(Decode("4142>", Names({"/ASCIIHexDecode", "/JPXDecode"}).get()), qxPDFUtils::EUnsupportedFilterError)
        << "every name is checked before anything is decoded";
}

// The limit covers what the chain holds at once: a stage's input and its
// output together, whichever stage holds the most.
TEST(DecodeChain, LimitCoversInputAndOutputOfEachStage) {
    struct Case {
        const char* what;
        size_t inflatedSize;
        bool lastStageHoldsMost;
    };
    // With 100000 bytes inflated, the Flate stage holds the small zlib input plus the large
    // output. With 10 bytes, the hex text (two characters per byte) plus the zlib bytes outweigh
    // zlib plus 10.
    for (const Case& c : {Case{"Flate output dominates", 100'000, true}, Case{"ASCIIHex input dominates", 10, false}}) {
        const std::string zlib = qxZLib::ZCompress(std::string(c.inflatedSize, 'x'), 9);
        const std::string hex = TqxAsciiHexFilter().EncodeString(zlib);
        const auto filter = Names({"/ASCIIHexDecode", "/FlateDecode"});
        // held is the most that any stage holds, and a limit equal to it decodes fully.
        const int64_t held = static_cast<int64_t>(c.lastStageHoldsMost ? zlib.size() + c.inflatedSize
                                                                       : hex.size() + zlib.size());
        EXPECT_EQ(DecodeStreamData(TMemoryStream(hex), filter.get(), held)->Size(),
                  static_cast<int64_t>(c.inflatedSize))
            << c.what;
        // A limit one byte lower fails, and the message gives that limit.
        EXPECT_EQ(MessageOf<qxFilters::EDecodedSizeError>(
                      [&] { DecodeStreamData(TMemoryStream(hex), filter.get(), held - 1); }),
                  "Decoded stream data exceeds the limit of " + std::to_string(held - 1) + " bytes")
            << c.what;
    }
}

TEST(DecodeChain, ApplyDecodeFilterWorksInPlace) {
    TMemoryStream hex("4142\r\n\n");
    // The stream is decoded in place, and the line ends after the hex digits do not reach the
    // output.
    ApplyDecodeFilter(F::ftASCIIHexDecode, hex);
    EXPECT_EQ(hex.Bytes(), "AB");

    TMemoryStream jpeg("\xFF\xD9\r\n");
    ApplyDecodeFilter(F::ftDCTDecode, jpeg);
    EXPECT_EQ(jpeg.Bytes(), "\xFF\xD9") << "trailing end-of-line bytes go for every filter";

    // Empty data: each decoder decides; the ones that need an end marker raise.
    struct Case {
        F filter;
        const char* error;
    };
    // An empty error text means the filter must accept empty data and leave the stream empty.
    for (const Case& c : {Case{F::ftFlateDecode, ""}, Case{F::ftLZWDecode, ""}, Case{F::ftASCIIHexDecode, ""},
                          Case{F::ftDCTDecode, ""}, Case{F::ftASCII85Decode, "EndOfData marker is wrong"},
                          Case{F::ftRunLengthDecode, "EndOfData Marker is wrong"}}) {
        TMemoryStream empty;
        if (*c.error) {
            EXPECT_EQ(MessageOf<Exception>([&] { ApplyDecodeFilter(c.filter, empty); }), c.error);
        } else {
            ApplyDecodeFilter(c.filter, empty);
            EXPECT_EQ(empty.Size(), 0);
        }
    }
}

TEST(DecodeChain, DecodeStringData) {
    EXPECT_EQ(DecodeStringData(F::ftASCIIHexDecode, "4142\n"), "AB");
    // A trailing CR after the zlib data is accepted here as well.
    EXPECT_EQ(DecodeStringData(F::ftFlateDecode, Fixture("filters/text.zlib1") + "\r"), Fixture("filters/text.txt"));
    EXPECT_EQ(DecodeStringData(F::ftDCTDecode, "\xFF\xD9"), "\xFF\xD9");
    // DecodeStreamData passes CCITT data through, but the string form refuses it, and its message
    // carries no name.
    EXPECT_EQ(MessageOf<qxPDFUtils::EUnsupportedFilterError>([] { DecodeStringData(F::ftCCITTFaxDecode, "x"); }),
              "Unsupported filter");
}

}  // namespace
}  // namespace qx
