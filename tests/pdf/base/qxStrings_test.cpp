// Hexadecimal text and literal-string escapes.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "qxHexText.h"
#include "qxLiteralStrings.h"

namespace qx {
namespace {

// Each int is cut to a char and appended, so zero bytes can sit inside the result, which a C
// string literal could not hold.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// All 256 byte values in ascending order, the widest input for round trips.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

TEST(Hex, BytesToHexAndBack) {
    // Digits come out in upper case, two per byte.
    EXPECT_EQ(BytesToHex(Bytes({0x00, 0x1F, 0xFF})), "001FFF");
    EXPECT_EQ(BytesToHex(""), "");
    const std::string all = AllBytes();
    const std::string hex = BytesToHex(all);
    // Two digits per byte: 256 bytes give 512 digits. Offset 0x7F*2 = 254 holds bytes 7F, 80 and
    // 81, which straddle the point where a signed char turns negative.
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0x7F * 2, 6), "7F8081");
    EXPECT_EQ(HexToBytes(hex), all);
    EXPECT_EQ(HexToByteArray(hex), TqxByteArray(all.begin(), all.end()));
    std::string appended = "<";
    AppendHex(appended, all);
    EXPECT_EQ(appended, "<" + hex);
    std::string inPlace = "(" + hex;
    // The offset is where the hex starts; the "(" before it must be left untouched by both
    // in-place conversions.
    HexToBytesInPlace(inPlace, 1);
    EXPECT_EQ(inPlace, "(" + all);
    BytesToHexInPlace(inPlace, 1);
    EXPECT_EQ(inPlace, "(" + hex);
}

// Spaces, tabs, line breaks, "<", ">" and other non-digits are skipped. An odd last digit becomes
// the high half of a byte with a zero low half: "414" gives 41 40 and "7" gives 70. The in-place
// form must agree, with its "ab" prefix kept.
TEST(Hex, HexToBytesSkipsNonDigitsAndPadsAnOddLastDigitAlsoInPlace) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"48 65\n6c>", "Hel"},
        {"<4 8\t6\r5>", "He"},
        {"", ""},
        {"zz", ""},
        {"414", Bytes({0x41, 0x40})},
        {"7", Bytes({0x70})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
        EXPECT_EQ(HexToByteArray(c.text), TqxByteArray(c.bytes.begin(), c.bytes.end())) << c.text;
        std::string inPlace = std::string("ab") + c.text;
        HexToBytesInPlace(inPlace, 2);
        EXPECT_EQ(inPlace, "ab" + c.bytes) << c.text;
    }
}

// Digits are decoded many at a time where the text allows: every length and
// every place of a break must give what one digit at a time gives.
TEST(Hex, LongAndBrokenRunsDecodeAndEncodeLikeOneDigitAtATime) {
    // Reference decoder. The cast to unsigned char keeps std::isxdigit defined for bytes above
    // 0x7F. A digit left over at the end is pushed as high*16, which is the padding rule the fast
    // decoder must match.
    auto oneAtATime = [](const std::string& text) {
        std::string bytes;
        int high = -1;
        for (char c : text) {
            const int v = std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(static_cast<char>(high * 16 + v));
                high = -1;
            }
        }
        if (high >= 0) bytes.push_back(static_cast<char>(high * 16));
        return bytes;
    };
    // A fixed seed makes every run draw the same 3000 texts, so a failing text can be reproduced.
    std::mt19937 random(7);
    // The first 22 characters are exactly the hex digits in both cases. The rest add more digits
    // plus a space, a newline, ">" and "g" as breaks.
    const std::string alphabet = "0123456789abcdefABCDEF0123456789 \n>g";
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 69, so both odd and even digit counts occur.
        std::string text(random() % 70, '0');
        // Every third round draws only from the first 22 characters, giving unbroken digit runs.
        const bool clean = round % 3 == 0;  // only digits: the long runs
        for (char& c : text) c = alphabet[random() % (clean ? 22 : alphabet.size())];
        const std::string expected = oneAtATime(text);
        ASSERT_EQ(HexToBytes(text), expected) << text;
        std::string inPlace = "<" + text;
        HexToBytesInPlace(inPlace, 1);
        ASSERT_EQ(inPlace, "<" + expected) << text;

        // The reference hex is built one byte at a time, so any many-bytes-at-once encoder must
        // produce the same text.
        std::string reference;
        for (char c : expected) reference += BytesToHex(std::string(1, c));
        BytesToHexInPlace(inPlace, 1);
        ASSERT_EQ(inPlace, "<" + reference) << text;
        std::string appended = "(";
        AppendHex(appended, expected);
        ASSERT_EQ(appended, "(" + reference) << text;
    }
}

// An empty text counts as valid and gives 0. Extra digits keep only the low 8 bits (1FF gives FF).
// Any non-digit, a trailing blank included, fails and leaves 0 where 99 was. IsHexDigits agrees
// with the result in every case.
TEST(Hex, HexToByteAndIsHexDigits) {
    const struct {
        const char* text;
        bool ok;
        uint8_t value;
    } cases[] = {
        {"00", true, 0x00}, {"ff", true, 0xFF}, {"A", true, 0x0A}, {"", true, 0},
        {"1FF", true, 0xFF},  // more digits wrap to 8 bits
        {"G1", false, 0}, {"1 ", false, 0},
    };
    for (const auto& c : cases) {
        uint8_t value = 99;
        EXPECT_EQ(HexToByte(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(IsHexDigits(c.text), c.ok) << c.text;
    }
}

// Parentheses and backslash get a backslash, and CR, LF, BS, FF and tab become letter escapes.
// Other control bytes and bytes above 0x7F pass through raw.
TEST(LiteralString, EscapeTable) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a(b)\\c", "a\\(b\\)\\\\c"},
        {"\r\n", "\\r\\n"},
        {"\b\f", "\\b\\f"},
        // Tabs are kept as escapes: expanding them into spaces would change the string.
        {"abc\t", "abc\\t"},
        {"\t", "\\t"},
        {Bytes({0x00, 0x01, 0x1F, 0x7F, 0x80, 0xFF}), Bytes({0x00, 0x01, 0x1F, 0x7F, 0x80, 0xFF})},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeLiteralString(c.bytes), c.text) << c.text;
}

// An octal escape takes at most three digits and stops at a non-octal character: "\0053" is 05
// then "3", and "\12x" is 10, a line feed, then "x". "\777" is 511 and keeps its low 8 bits, 0xFF.
// Unknown escapes and a lone trailing backslash stay as written.
TEST(LiteralString, UnescapeTable) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"\\101\\102", "AB"},
        {"\\7", Bytes({0x07})},
        {"\\0053", Bytes({0x05, '3'})},
        {"\\8", "\\8"},
        {"\\q", "\\q"},
        {"a\\\\b", "a\\b"},
        {"\\n\\r\\t\\b\\f\\(\\)", "\n\r\t\b\f()"},
        {"\\777", Bytes({0xFF})},
        {"\\000\\200\\377", Bytes({0x00, 0x80, 0xFF})},
        {"\\12x", "\nx"},
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UnescapeLiteralString(c.text), c.bytes) << c.text;
}

// Every byte, plus doubled backslashes, parentheses and tabs, must come back unchanged after
// escaping and unescaping.
TEST(LiteralString, EveryByteSurvivesEscapeThenUnescape) {
    const std::string all = AllBytes() + "\\\\((\t\t))";
    EXPECT_EQ(UnescapeLiteralString(EscapeLiteralString(all)), all);
}

TEST(LiteralString, UnescapeIntoABufferKnowsFewerEscapesAndStopsWhenFull) {
    uint8_t buffer[8] = {};
    // \b and \f are not decoded here and stay as two characters each, so the four escapes fill 6
    // bytes; the seventh byte is still the initial zero.
    EXPECT_EQ(UnescapeLiteralStringToBuffer("\\b\\f\\n\\t", buffer), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 7), std::string("\\b\\f\n\t\0", 7));

    uint8_t small[3] = {9, 9, 9};
    // With room for 3 bytes, decoding stops after "x" and the trailing "\)" is dropped; the return
    // value counts only the bytes written.
    EXPECT_EQ(UnescapeLiteralStringToBuffer("\\(\\377x\\)", small), 3u);
    EXPECT_EQ(small[0], '(');
    EXPECT_EQ(small[1], 0xFF);
    EXPECT_EQ(small[2], 'x');

    // An empty span takes nothing and returns 0.
    EXPECT_EQ(UnescapeLiteralStringToBuffer("abc", std::span<uint8_t>()), 0u);
}

// "400" is 256 and keeps its low 8 bits, 0. A non-octal digit fails and sets the value to 0 from
// its initial 42.
TEST(LiteralString, OctalToByte) {
    const struct {
        const char* text;
        bool ok;
        uint8_t value;
    } cases[] = {{"7", true, 7}, {"101", true, 65}, {"777", true, 0xFF}, {"400", true, 0}, {"8", false, 0}, {"1a", false, 0}};
    for (const auto& c : cases) {
        uint8_t value = 42;
        EXPECT_EQ(OctalToByte(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
}  // namespace qx
