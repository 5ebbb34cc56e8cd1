// The limit on decoded data, the same for every decoder: a result of exactly
// the limit decodes, one byte more is refused, and the result never holds
// storage well beyond the limit (growth by doubling would hold up to twice it).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "pdf/TestSupport.h"
#include "qxFilters.h"
#include "qxZLib.h"

namespace qx {
namespace {

using test::Fixture;
using test::MessageOf;

struct LimitCase {
    const char* what;
    std::function<std::unique_ptr<TqxFilter>()> create;
    std::function<std::string()> encoded;
    size_t decodedSize;
    size_t slack;  // storage a decoder may hold beyond its result to tell a cut
};

template <class Filter>
std::function<std::unique_ptr<TqxFilter>()> Make() {
    return [] { return std::make_unique<Filter>(); };
}

std::string Text() { return Fixture("filters/text.txt"); }

const LimitCase kLimitCases[] = {
    {"Flate", Make<TqxFlateFilter>(), [] { return qxZLib::ZCompress(std::string(100'000, 'a'), 9); }, 100'000, 1},
    {"LZW", Make<TqxLZWFilter>(), [] { return Fixture("filters/libtiff-lzw.bin"); }, 32'768, 0},
    {"RunLength", Make<TqxRLEFilter>(), [] { return TqxRLEFilter().EncodeString(std::string(100'000, 'a')); },
     100'000, 0},
    {"ASCIIHex", Make<TqxAsciiHexFilter>(), [] { return TqxAsciiHexFilter().EncodeString(Text()); }, 8'040, 0},
    {"ASCII85 of text", Make<TqxAscii85Filter>(), [] { return TqxAscii85Filter().EncodeString(Text()); }, 8'040, 0},
    {"ASCII85 of zeros ('z')", Make<TqxAscii85Filter>(),
     [] { return TqxAscii85Filter().EncodeString(std::string(40'000, '\0')); }, 40'000, 0},
};

class DecodedSizeLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(DecodedSizeLimit, HoldsForEveryDecoder) {
    const LimitCase& c = GetParam();
    const std::string encoded = c.encoded();
    const auto filter = c.create();

    filter->SetMaxDecodedSize(static_cast<int64_t>(c.decodedSize));
    const std::string decoded = filter->DecodeString(encoded);
    EXPECT_EQ(decoded.size(), c.decodedSize);
    EXPECT_LE(decoded.capacity(), c.decodedSize + c.slack);

    filter->SetMaxDecodedSize(static_cast<int64_t>(c.decodedSize) - 1);
    EXPECT_EQ(MessageOf<qxFilters::EDecodedSizeError>([&] { filter->DecodeString(encoded); }),
              "Decoded stream data exceeds the limit of " + std::to_string(c.decodedSize - 1) + " bytes");
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecodedSizeLimit, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.what))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

}  // namespace
}  // namespace qx
