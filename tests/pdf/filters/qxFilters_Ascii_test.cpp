// ASCIIHex and ASCII85.
#include <gtest/gtest.h>

#include "pdf/TestSupport.h"
#include "qxFilters.h"

namespace qx {
namespace {

using test::Bytes;
using test::Fixture;
using test::MessageOf;

// Decoding data gives bytes, or raises the base exception with a message.
struct DecodeCase {
    // Labels the case in failure output.
    const char* what;
    std::string data;
    std::string decoded;  // when error is empty
    // Expected Exception message; when empty, the case must decode to decoded instead.
    std::string error;
};

// Uses a fresh filter for every decode, so no state carries over between cases.
template <typename Filter>
void ExpectDecodes(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        if (c.error.empty()) {
            EXPECT_EQ(Filter().DecodeString(c.data), c.decoded) << c.what;
        } else {
            EXPECT_EQ(MessageOf<Exception>([&] { Filter().DecodeString(c.data); }), c.error) << c.what;
        }
    }
}

TEST(AsciiHexFilter, Decodes) {
    // Compared character for character with the filter's messages, so the spelling must stay as it
    // is.
    const std::string illegal = "Illeagal character within stream";
    const std::string marker = "EndOfData marker is wrong";
    // White space is skipped even between the two digits of a pair, but a form feed is rejected. A
    // lone last digit is padded with 0 ("7>" gives 0x70), and everything after the first ">" is
    // ignored.
    ExpectDecodes<TqxAsciiHexFilter>({
        {"upper case", "48656C6C6F>", "Hello", ""},
        {"lower case with white space", "48 65\n6c\r6c\t6f>", "Hello", ""},
        {"a lone last digit", "7>", Bytes("70"), ""},
        {"white space inside a pair", "4 1>", "A", ""},
        {"bytes after the first >", "41>zz>", "A", ""},
        {"empty", ">", "", ""},
        {"a G among the digits", "41G2>", "", illegal},
        {"a form feed", "41\f42>", "", illegal},
        {"no end marker", "4142", "", marker},
        {"nothing at all", "", "", marker},
    });
}

TEST(AsciiHexFilter, Encodes) {
    EXPECT_EQ(TqxAsciiHexFilter().EncodeString(Bytes("00 FF")), "00FF>");
    EXPECT_EQ(TqxAsciiHexFilter().EncodeString(""), ">");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // Round trip over all 256 byte values.
    EXPECT_EQ(TqxAsciiHexFilter().DecodeString(TqxAsciiHexFilter().EncodeString(all)), all);
}

TEST(Ascii85Filter, DecodesOtherEncoders) {
    // Python's encoder with line breaks, and ImageMagick's inside a PDF (decoded by qpdf).
    EXPECT_EQ(TqxAscii85Filter().DecodeString(Fixture("filters/python-a85.txt")), Fixture("filters/python-a85.decoded"));
    // ImageMagick ends the data with a line feed, which the filter chain removes.
    std::string imagemagick = Fixture("filters/imagemagick-a85.raw");
    ASSERT_EQ(imagemagick.back(), '\n');
    imagemagick.pop_back();
    EXPECT_EQ(TqxAscii85Filter().DecodeString(imagemagick), Fixture("filters/imagemagick-a85.decoded"));
}

TEST(Ascii85Filter, EncodesLikePython) {
    std::string python = Fixture("filters/python-a85.txt");
    // The encoder writes no line breaks, so they are removed from the reference before comparing.
    std::erase(python, '\n');
    EXPECT_EQ(TqxAscii85Filter().EncodeString(Fixture("filters/python-a85.decoded")), python);
}

TEST(Ascii85Filter, Decodes) {
    // n digits in a final group give n-1 bytes ("!!" gives one byte). "uuuuu" is 85^5-1 =
    // 4437053124; minus 2^32 that leaves 142085828, which is 0x08780EC4. Six digits leave one
    // digit after a full group, which cannot make a byte.
    ExpectDecodes<TqxAscii85Filter>({
        {"z", "z~>", std::string(4, '\0'), ""},
        {"two digits", "!!~>", std::string(1, '\0'), ""},
        {"white space between digits", "7 :\tC\n7\r_~>", "Easy", ""},
        {"a group above 2^32-1 keeps its low 32 bits", "uuuuu~>", Bytes("08 78 0E C4"), ""},
        {"empty", "~>", "", ""},
        {"a single final digit", "7:C7_+~>", "", "Single Final Character"},
        {"z inside a group", "7z~>", "", "\"z\" found at inappropriate position"},
        {"a leading <~", "<~7:C7_~>", "", "Illeagal character within stream"},
        {"a byte above u", "7:C7v~>", "", "Illeagal character within stream"},
        {"no end marker", "7:C7_", "", "EndOfData marker is wrong"},
        {"only ~", "~", "", "EndOfData marker is wrong"},
    });
}

TEST(Ascii85Filter, Encodes) {
    TqxAscii85Filter f;
    // A full group of four zero bytes becomes "z".
    EXPECT_EQ(f.EncodeString(std::string(4, '\0')), "z~>");
    EXPECT_EQ(f.EncodeString(""), "~>");
    EXPECT_EQ(f.EncodeString(std::string(2, '\0')), "!!!~>") << "no z for a final group";
    const std::string twoBytes = Bytes("01 00");
    // A final group of n bytes is written as n+1 digits, and then "~>" follows, so two bytes give
    // 3 + 2 characters.
    const std::string encoded = f.EncodeString(twoBytes);
    EXPECT_EQ(encoded.size(), 3u + 2u);
    EXPECT_EQ(f.DecodeString(encoded), twoBytes);
}

TEST(AsciiFilters, StreamFormsReadTheWholeSource) {
    TMemoryStream hex("48656C6C6F>");
    // The stream position sits partway in, yet decoding still reads from the start.
    hex.SetPosition(4);
    EXPECT_EQ(TqxAsciiHexFilter().DecodeStream(hex)->Bytes(), "Hello");
    EXPECT_EQ(TqxAsciiHexFilter().EncodeStream(hex)->Bytes(), TqxAsciiHexFilter().EncodeString("48656C6C6F>"));
    TMemoryStream a85("7:C7_+Cno&@/~>");
    a85.SetPosition(3);
    EXPECT_EQ(TqxAscii85Filter().DecodeStream(a85)->Bytes(), "Easy data");
    TMemoryStream plain("Easy data");
    EXPECT_EQ(TqxAscii85Filter().EncodeStream(plain)->Bytes(), "7:C7_+Cno&@/~>");
    // ASCII85 has no compressed form, so CompressStream gives nullptr.
    EXPECT_EQ(TqxAscii85Filter().CompressStream(plain, 2), nullptr);
}

}  // namespace
}  // namespace qx
