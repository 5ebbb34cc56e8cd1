#include <gtest/gtest.h>

#include "pdf/TestSupport.h"
#include "qxFilters.h"

namespace qx {
namespace {

using test::Fixture;
using test::MessageOf;

// Packs codes most significant bit first, each with its own width.
class CodeWriter {
public:
    CodeWriter& Put(unsigned code, int width) {
        for (int i = width - 1; i >= 0; --i) {
            acc_ = acc_ << 1 | (code >> i & 1);
            if (++bits_ == 8) {
                out_.push_back(static_cast<char>(acc_));
                acc_ = bits_ = 0;
            }
        }
        return *this;
    }
    // Pads the last byte with zero bits.
    std::string Bytes() const { return bits_ ? out_ + static_cast<char>(acc_ << (8 - bits_)) : out_; }

private:
    std::string out_;
    unsigned acc_ = 0;
    int bits_ = 0;
};

// The width of the k-th code (from 1) after a clear code, when every code
// defines an entry except the first: 10 bits once the next entry is 511.
int WidthOfCode(int k) { return k <= 254 ? 9 : k <= 766 ? 10 : k <= 1790 ? 11 : 12; }

// k literal bytes (from 'a' on, cycling over 20 letters) written as codes.
std::string Literals(CodeWriter& w, int k) {
    std::string out;
    for (int i = 1; i <= k; ++i) {
        const char c = static_cast<char>('a' + i % 20);
        w.Put(static_cast<uint8_t>(c), WidthOfCode(i));
        out.push_back(c);
    }
    return out;
}

TEST(LZWFilter, DecodesRealWriters) {
    struct Case {
        const char* encoded;
        const char* decoded;
    };
    // ImageMagick inside a PDF (decoded by qpdf), and libtiff with table resets.
    for (const Case& c : {Case{"imagemagick-lzw.raw", "imagemagick-lzw.decoded"},
                          Case{"libtiff-lzw.bin", "libtiff-lzw.decoded"}}) {
        EXPECT_EQ(TqxLZWFilter().DecodeString(Fixture(std::string("filters/") + c.encoded)),
                  Fixture(std::string("filters/") + c.decoded))
            << c.encoded;
    }
}

TEST(LZWFilter, ShortCodeSequences) {
    struct Case {
        const char* what;
        std::vector<unsigned> codes;  // 9 bits each
        std::string decoded;
    };
    const Case cases[] = {
        {"a defined code", {256, 65, 66, 258, 257}, "ABAB"},
        {"the code being defined", {256, 65, 258, 257}, "AAA"},
        {"no clear code first", {65, 66, 258, 257}, "ABAB"},
        {"no end code", {65, 66, 258}, "ABAB"},
        {"stops at the end code", {65, 257, 66}, "A"},
        {"a clear code forgets the entries", {65, 66, 256, 67, 258, 257}, "AB" "CCC"},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        CodeWriter w;
        for (unsigned code : c.codes) w.Put(code, 9);
        EXPECT_EQ(TqxLZWFilter().DecodeString(w.Bytes()), c.decoded) << c.what;
    }
}

TEST(LZWFilter, CodesAboveTheNextEntryRaise) {
    CodeWriter w;
    w.Put(65, 9).Put(300, 9);
    EXPECT_EQ(MessageOf<Exception>([&] { TqxLZWFilter().DecodeString(w.Bytes()); }), "Invalid LZW code (300)");
    CodeWriter first;
    first.Put(256, 9).Put(258, 9);
    EXPECT_THROW(TqxLZWFilter().DecodeString(first.Bytes()), Exception) << "nothing to repeat yet";
}

TEST(LZWFilter, WidensOneCodeEarly) {
    // 254 codes of 9 bits define entries 258..510; the next code is 10 bits.
    CodeWriter w;
    const std::string expected = Literals(w, 255);
    w.Put(257, 10);
    EXPECT_EQ(TqxLZWFilter().DecodeString(w.Bytes()), expected);
}

TEST(LZWFilter, ClearCodeAtElevenBitsReturnsToNine) {
    CodeWriter w;
    std::string expected = Literals(w, 800);
    ASSERT_EQ(WidthOfCode(801), 11);
    w.Put(256, 11).Put('A', 9).Put('B', 9).Put(258, 9).Put(257, 9);
    expected += "ABAB";
    EXPECT_EQ(TqxLZWFilter().DecodeString(w.Bytes()), expected);
}

TEST(LZWFilter, FullTableResetsItselfAndCodesStayTwelveBitsWide) {
    // 3838 codes bring the next entry to 4095: the table starts again, but
    // codes are read 12 bits wide until a clear code.
    CodeWriter w;
    std::string expected = Literals(w, 3838);
    w.Put('X', 12).Put('Y', 12).Put(258, 12);
    expected += "XYXY";
    w.Put(256, 12).Put('C', 9).Put(257, 9);
    expected += "C";
    EXPECT_EQ(TqxLZWFilter().DecodeString(w.Bytes()), expected);
}

TEST(LZWFilter, DecodedSizeIsCapped) {
    // Each code repeats the previous entry plus one byte: output grows quadratically.
    CodeWriter w;
    w.Put('A', 9);
    for (unsigned code = 258; code < 500; ++code) w.Put(code, 9);
    TqxLZWFilter f;
    const size_t full = f.DecodeString(w.Bytes()).size();
    f.SetMaxDecodedSize(static_cast<int64_t>(full) - 1);
    EXPECT_THROW(f.DecodeString(w.Bytes()), qxFilters::EDecodedSizeError);
}

TEST(LZWFilter, StreamFormAndNoEncoding) {
    TMemoryStream source(Fixture("filters/imagemagick-lzw.raw"));
    source.Seek(0, TSeekOrigin::soEnd);
    EXPECT_EQ(TqxLZWFilter().DecodeStream(source)->Bytes(), Fixture("filters/imagemagick-lzw.decoded"));
    EXPECT_EQ(TqxLZWFilter().EncodeStream(source), nullptr);
    EXPECT_EQ(TqxLZWFilter().CompressString("abc", 2), "");
}

}  // namespace
}  // namespace qx
