#include <gtest/gtest.h>

#include "CodePage.h"
#include "qxHexText.h"

namespace qx {
namespace {

TEST(HexToWideText, Table) {
    const struct {
        const char* hex;
        std::u16string text;
    } cases[] = {
        {"FEFF00410042", u"AB"},
        {"feff0041", u"A"},
        {"FEFF0041FEFF0042", u"AB"},  // an inner marker is skipped
        {"414243", u"ABC"},           // no marker: bytes of the code page
        {"CFF0E8E2E5F2", u"Привет"},
        {"FEFF041F0440", u"Пр"},
        {"FEFF00A9D83DDE00", u"©😀"},  // code units pass through, surrogates included
        {"FEFF0041.0042", u"A.B"},
        {"FEFF004", u"\u0004"},       // a short last pair uses the digits present
        {"FEFF", u""},
        {"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(HexToWideText(c.hex), c.text) << c.hex;
}

TEST(HexToWideText, LongTextIsDecodedToTheEnd) {
    std::string hex = "FEFF";
    std::u16string expected;
    for (int i = 0; i < 400; ++i) {
        hex += "0430";
        expected += u'а';
    }
    EXPECT_EQ(HexToWideText(hex), expected);
}

}  // namespace
}  // namespace qx
