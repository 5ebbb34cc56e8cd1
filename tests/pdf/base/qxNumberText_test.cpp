// Number text: "." whatever the locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Exception.h"
#include "qxNumberText.h"

namespace qx {
namespace {

// The cases pin down the shortest form: negative zero prints as "0", at most 15 significant digits
// are kept (1/3 gives fifteen threes), and the exponent form uses "E" with no plus sign or
// padding. It takes over below 0.0001 (0.00001 becomes "1E-5") and once a value has more than 15
// integer digits (1234567890123456 rounds to "1.23456789012346E15").
TEST(FloatText, FloatToStrDotShortestForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {612, "612"},
        {0.25, "0.25"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-0.000012345, "-1.2345E-5"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e16, "1E16"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
    };
    // The expected text doubles as the failure label, so a failing case names the output it wanted
    // rather than the double it started from.
    for (const auto& c : cases) EXPECT_EQ(FloatToStrDot(c.value), c.text) << c.text;
}

// Precision caps significant digits and digits sets the decimals, except in ffExponent, where
// digits is the minimum exponent width: precision 4 and digits 2 give "1.235E+03", and digits 0
// gives "E-4". ffFixed falls back to exponent form when the integer part outruns precision (1e20
// has 21 digits against 15). ffNumber adds "," between thousands, and ffGeneral switches to
// exponent form when 1234567 needs more than 4 digits.
TEST(FloatText, FloatToStrFDotFormats) {
    using F = TqxFloatFormat;
    const struct {
        double value;
        F format;
        int precision, digits;
        const char* text;
    } cases[] = {
        {1234.5678, F::ffFixed, 15, 2, "1234.57"},
        {-0.125, F::ffFixed, 15, 2, "-0.13"},   // half away from zero
        {-0.001, F::ffFixed, 15, 2, "0.00"},    // a printed zero has no sign
        {2.5, F::ffFixed, 15, 0, "3"},
        {1e20, F::ffFixed, 15, 2, "1E20"},      // more integer digits than precision
        {1234567.891, F::ffNumber, 15, 2, "1,234,567.89"},
        {-999.5, F::ffNumber, 15, 0, "-1,000"},
        {1234.5678, F::ffExponent, 4, 2, "1.235E+03"},
        {-0.00012, F::ffExponent, 3, 0, "-1.20E-4"},
        {1234.5678, F::ffGeneral, 6, 0, "1234.57"},
        {1234567, F::ffGeneral, 4, 0, "1.235E6"},
        {0.000001, F::ffGeneral, 15, 2, "1E-06"},
        {0.00001, F::ffGeneral, 15, 0, "0.00001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrFDot(c.value, c.format, c.precision, c.digits), c.text) << c.text;
}

// FloatToStrDot names NaN and infinity in capitals, while FormatPDFReal writes infinity as zero
// with the same ten decimals it uses for finite values.
TEST(FloatText, NonFiniteValues) {
    EXPECT_EQ(FloatToStrDot(NAN), "NAN");
    EXPECT_EQ(FloatToStrDot(-INFINITY), "-INF");
    EXPECT_EQ(FormatPDFReal(INFINITY), "0.0000000000");
}

// Accepted forms include a missing integer part ("-.002"), a trailing point ("4."), a plus sign
// and a bare exponent.
TEST(FloatText, StrToFloatDotAcceptsNumbersAndRejectsTheRest) {
    const struct {
        const char* text;
        double value;
    } numbers[] = {{"1.5", 1.5}, {"-.002", -0.002}, {"4.", 4}, {"+3.25", 3.25}, {"0", 0}, {"1e3", 1000}, {"-12", -12}};
    for (const auto& c : numbers) EXPECT_DOUBLE_EQ(StrToFloatDot(c.text), c.value) << c.text;

    // Rejected: empty text, a decimal comma, leading blanks, trailing letters, a lone or doubled
    // sign, the words inf and nan, and 1e999, which overflows a double. Each must raise
    // EConvertError whose message quotes the text; a call that returns normally is reported as a
    // failure.
    for (const char* text : {"", "1,5", "abc", "1.5x", " 1.5", "+", "+-1", "--1", "inf", "nan", "1e999"}) {
        try {
            StrToFloatDot(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// The accepted range is exactly int32: one past either end fails, as do a leading blank, a decimal
// point and a hexadecimal prefix.
TEST(FloatText, TryTextToInt) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},           {"-17", true, -17},  {"+42", true, 42},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0},           {"-", false, 0},     {"1.0", false, 0}, {" 1", false, 0}, {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        // The value starts at 7 so that a success which never writes it shows up. It is checked
        // only on success, since the cases make no claim about what a failed parse leaves.
        int32_t value = 7;
        EXPECT_EQ(TryTextToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Switches the process to a German locale (decimal comma) for one test, and
// back to "C" afterwards. When the locale is not installed it is compiled
// from the system's locale sources into a private folder.
class CommaDecimalLocale : public ::testing::Test {
protected:
    // The installed locale is tried first. Otherwise localedef compiles one into a temporary
    // folder named after the process id, so parallel test processes do not share it. LOCPATH then
    // points setlocale at that folder. If either step fails, the test is skipped rather than
    // failed.
    void SetUp() override {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        folder_ = std::filesystem::temp_directory_path() / ("ferrask-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        // std::system returns 0 only when localedef exited successfully; its output is thrown away
        // by the redirections in the command.
        if (std::system(command.c_str()) == 0) {
            ::setenv("LOCPATH", folder_.c_str(), 1);
            if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        }
        GTEST_SKIP() << "no German locale installed and localedef could not build one";
    }
    // The "C" locale is restored every time. LOCPATH and the folder are removed only when SetUp
    // built a locale, because folder_ stays empty when the installed locale was used.
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        if (!folder_.empty()) {
            ::unsetenv("LOCPATH");
            std::filesystem::remove_all(folder_);
        }
    }

private:
    std::filesystem::path folder_;
};

TEST_F(CommaDecimalLocale, NumberTextStillUsesAPoint) {
    char probe[16];
    // snprintf follows the process locale, so "1,5" proves the comma locale is active. The ASSERT
    // stops the test otherwise, so the checks below cannot pass only because the locale never
    // changed.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale did not take effect";

    EXPECT_EQ(FormatPDFReal(1234.5), "1234.5000000000");
    EXPECT_EQ(FloatToStrDot(-0.25), "-0.25");
    // Here "," is the thousands separator chosen by ffNumber, not a locale decimal comma; the
    // point stays.
    EXPECT_EQ(FloatToStrFDot(1234567.891, TqxFloatFormat::ffNumber, 15, 2), "1,234,567.89");
    EXPECT_DOUBLE_EQ(StrToFloatDot("2.75"), 2.75);
    // A decimal comma is still rejected even though the locale would accept it.
    EXPECT_THROW(StrToFloatDot("2,75"), EConvertError);
}

}  // namespace
}  // namespace qx
