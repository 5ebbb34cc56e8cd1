#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "CodePage.h"

namespace qx {
namespace {

// Restores the default code page whatever a test switched to.
class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override { SetAnsiCodePage(kCodePageCyrillic); }
};

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

// The C library's converter as an independent judge of one byte; 0 when it
// has no mapping for the byte.
char16_t IconvByte(const char* codePage, uint8_t byte) {
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1) || outLeft != 2) return 0;
    return static_cast<char16_t>(out[0] | (out[1] << 8));
}

TEST_F(CodePageTest, TablesAgreeWithTheCLibraryAndRoundTripEveryByte) {
    const struct {
        unsigned number;
        const char* iconvName;
    } pages[] = {{kCodePageCyrillic, "CP1251"}, {kCodePageWestern, "CP1252"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.iconvName);
        ASSERT_TRUE(SetAnsiCodePage(page.number));
        EXPECT_EQ(AnsiCodePage(), page.number);
        const std::u16string wide = AnsiToWide(AllBytes());
        ASSERT_EQ(wide.size(), 256u);
        int compared = 0;
        for (int b = 0; b < 256; ++b) {
            const char16_t expected = IconvByte(page.iconvName, static_cast<uint8_t>(b));
            if (expected == 0 && b != 0) continue;  // undefined in the C library's table
            EXPECT_EQ(wide[b], expected) << "byte " << b;
            ++compared;
        }
        EXPECT_GT(compared, 250);
        EXPECT_EQ(WideToAnsi(wide), AllBytes());
    }
}

TEST_F(CodePageTest, DefaultIsCyrillicAndSwitchingChangesTheMeaningOfBytes) {
    EXPECT_EQ(AnsiCodePage(), kCodePageCyrillic);
    EXPECT_EQ(AnsiToWide("\xC0\xE9"), u"Ай");
    EXPECT_FALSE(SetAnsiCodePage(866));
    EXPECT_EQ(AnsiCodePage(), kCodePageCyrillic);
    ASSERT_TRUE(SetAnsiCodePage(kCodePageWestern));
    EXPECT_EQ(AnsiToWide("\xC0\xE9"), u"Àé");
    EXPECT_EQ(WideToAnsi(u"€"), "\x80");
}

TEST_F(CodePageTest, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(WideToAnsi(u"Aä中"), "A??");  // ä is not in Windows-1251
    EXPECT_EQ(WideToAnsi(u"x😀y"), "x?y");  // one mark for a surrogate pair
    EXPECT_EQ(WideToAnsi(std::u16string(1, u'\0')), std::string(1, '\0'));
}

TEST_F(CodePageTest, Utf8FileNames) {
    const struct {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"report.pdf", u"report.pdf"},
        {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.pdf", u"Отчёт.pdf"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", u"€😀"},
        // Bytes that are not UTF-8 go through the code page one by one.
        {"\xCE\xF2\xF7\xE5\xF2.pdf", u"Отчет.pdf"},
        {"a\xD0", u"aР"},              // a truncated sequence
        {"\xC0\xAF", u"А\u0407"},       // an overlong form
        {"\xED\xA0\x80", u"н\u00A0\u0402"},  // an encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WideToUtf8(cases[i].wide), cases[i].utf8);
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace qx
