// Cutting, replacing, searching and backward tokenising.
#include <gtest/gtest.h>

#include <array>

#include "qxTextSearch.h"

namespace qx {
namespace {

// Cuts count bytes, and each Windows-1251 letter is one byte. MidText counts from one (start 3
// gives the third and fourth bytes), and start 0 acts as 1. Counts past the end are clipped, a
// start past the length or a negative count gives empty text, and an embedded zero byte counts
// like any other.
TEST(TextCuts, LeftRightMid) {
    const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2";  // six Cyrillic letters in Windows-1251
    EXPECT_EQ(LeftText(text, 2), "\xCF\xF0");
    EXPECT_EQ(RightText(text, 2), "\xE5\xF2");
    EXPECT_EQ(MidText(text, 3, 2), "\xE8\xE2");
    EXPECT_EQ(LeftText(text, 10), text);
    EXPECT_EQ(RightText(text, 10), text);
    EXPECT_EQ(LeftText(text, -1), "");
    EXPECT_EQ(MidText(text, 6, 5), "\xF2");
    EXPECT_EQ(MidText(text, 7, 1), "");
    EXPECT_EQ(MidText(text, 0, 2), "\xCF\xF0");
    EXPECT_EQ(MidText(std::string("a\0b", 3), 2, 2), std::string("\0b", 2));
}

// Case folding covers Cyrillic, including Ё, and Latin letters with umlauts. Inserted text is
// never searched again, so replacing "a" with "aa" in "aaa" gives exactly six letters. An empty or
// longer search text leaves the input unchanged.
TEST(TextReplace, IgnoresCaseAndNeverRescans) {
    const struct {
        std::u16string text, oldText, newText, result;
    } cases[] = {
        {u"Hello hello HELLO", u"hello", u"bye", u"bye bye bye"},
        {u"aaa", u"a", u"aa", u"aaaaaa"},  // replaced text is not scanned again
        {u"Привет ПРИВЕТ", u"привет", u"мир", u"мир мир"},
        {u"Ёлка ёлка", u"ЁЛКА", u"x", u"x x"},
        {u"ÄRGER ärger", u"Ärger", u"-", u"- -"},
        {u"abc", u"", u"x", u"abc"},
        {u"ab", u"abc", u"x", u"ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceTextIgnoreCase(c.text, c.oldText, c.newText), c.result);
}

// Searching backward from the end ignores case by default and finds the uppercase STARTXREF.
// "xstartxref" and the trailing "startxrefs" fail the whole-word rule because a letter touches the
// match.
TEST(TextSearch, BackwardFindsTheLastWholeWordWithoutRegardToCase) {
    const std::string pdf = "%PDF-1.4\nstartxref\n10\n%%EOF\nxstartxref\nSTARTXREF\n999\n%%EOF\nstartxrefs";
    const TqxSearchOptions options = soWholeWord;
    // With case matching on, the only lowercase whole word is the first one, so the backward
    // search falls back to it.
    const int64_t found = SearchBuffer(pdf.data(), pdf.size(), pdf.size(), "startxref", options);
    EXPECT_EQ(found, static_cast<int64_t>(pdf.find("STARTXREF")));
    // Case matters when asked for.
    EXPECT_EQ(SearchBuffer(pdf.data(), pdf.size(), pdf.size(), "startxref", soWholeWord | soMatchCase),
              static_cast<int64_t>(pdf.find("startxref")));
    // Without the whole-word rule the trailing "startxrefs" matches.
    EXPECT_EQ(SearchBuffer(pdf.data(), pdf.size(), pdf.size(), "startxref", 0),
              static_cast<int64_t>(pdf.rfind("startxref")));
    // A match must end at or before the start.
    EXPECT_EQ(SearchBuffer(pdf.data(), pdf.size(), found + 8, "startxref", options),
              static_cast<int64_t>(pdf.find("startxref")));
}

TEST(TextSearch, ForwardEdgesAndMisses) {
    const std::string text = "ab AB ab";
    // Start 1 passes the "ab" at 0, and ignoring case the next match is "AB" at 3; matching case
    // moves it to 6.
    EXPECT_EQ(SearchBuffer(text.data(), text.size(), 1, "ab", soDown), 3);
    EXPECT_EQ(SearchBuffer(text.data(), text.size(), 1, "ab", soDown | soMatchCase), 6);
    // The start of the buffer counts as a word break, as does its end in the backward search
    // below.
    EXPECT_EQ(SearchBuffer(text.data(), text.size(), 0, "ab", soDown | soWholeWord), 0);
    EXPECT_EQ(SearchBuffer(text.data(), text.size(), text.size(), "ab", soWholeWord), 6);  // at the very end
    EXPECT_EQ(SearchBuffer(text.data(), text.size(), text.size(), "xyz", 0), -1);
    // An empty pattern never matches.
    EXPECT_EQ(SearchBuffer(text.data(), text.size(), text.size(), "", 0), -1);
    EXPECT_EQ(SearchBuffer(text.data(), 1, 1, "ab", 0), -1);  // never reads past the length
    const std::string binary("\0\xFFword\xFF", 7);
    // The zero byte and 0xFF on either side count as word breaks, so the case-insensitive whole
    // word is found at 2.
    EXPECT_EQ(SearchBuffer(binary.data(), binary.size(), binary.size(), "WORD", soWholeWord), 2);
}

// The lookup is exact and case-sensitive; any miss, including empty text, gives -1.
TEST(TextList, IndexOfText) {
    constexpr std::array<std::string_view, 3> names = {"/FlateDecode", "/LZWDecode", "/ASCIIHexDecode"};
    EXPECT_EQ(IndexOfText(names, "/LZWDecode"), 1);
    EXPECT_EQ(IndexOfText(names, "/lzwdecode"), -1);
    EXPECT_EQ(IndexOfText(names, ""), -1);
}

// Position 10 for "Tf" at index 9 reads back past the space and yields "12" with 6 reported.
// Positions past the end read from the end, and position 1 yields an empty token with 0 reported.
// The existing junk values make sure both outputs are always written.
TEST(TextTokens, ReadTokenBackward) {
    const std::string da = "/Helv 12 Tf 1 0 0 rg";
    const struct {
        int position;
        const char* token;
        int newPosition;
    } cases[] = {
        {static_cast<int>(da.find("Tf")) + 1, "12", 6},
        {static_cast<int>(da.find("rg")) + 1, "0", 16},
        {6, "/Helv", 0},
        {1, "", 0},
        {100, "rg", 18},  // a position past the end reads from the end
    };
    for (const auto& c : cases) {
        int newPosition = -1;
        std::string token = "junk";
        ReadTokenBackward(da, c.position, newPosition, token);
        EXPECT_EQ(token, c.token) << c.position;
        EXPECT_EQ(newPosition, c.newPosition) << c.position;
    }
    int newPosition = -1;
    std::string token;
    // Position 4 reads back from the "b" before the space at index 3; the tab does not split the
    // token.
    ReadTokenBackward("a\tb c", 4, newPosition, token);  // a tab is not white space here
    EXPECT_EQ(token, "a\tb");
}

// Tokens come back in text order, each preceded by one space. Every single separator ends a token,
// so two spaces give an empty token. Line breaks separate tokens like spaces do, and asking for
// more tokens than exist returns those found.
TEST(TextTokens, ReadTokensBackward) {
    const struct {
        std::string text;
        int position, count;
        const char* tokens;
    } cases[] = {
        {"/Helv 12 Tf 1 0 0 rg", 19, 3, " 1 0 0"},
        {"0.5 g", 5, 1, " 0.5"},
        {"1 0 0 rg", 7, 3, " 1 0 0"},  // the start of the text ends the first token
        {"1  0 rg", 6, 2, "  0"},      // two spaces make an empty token
        {"5 rg", 3, 3, " 5"},          // fewer tokens than asked
        {"\r\n1 0 0\r\nrg", 10, 3, " 1 0 0"},
    };
    for (const auto& c : cases) {
        std::string tokens = "junk";
        ReadTokensBackward(c.text, c.position, c.count, tokens);
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

}  // namespace
}  // namespace qx
