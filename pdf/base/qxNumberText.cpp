// Number text with "." as the decimal separator, independent of the locale:
// every conversion goes through std::to_chars / std::from_chars.
#include "qxNumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "Exception.h"

namespace qx {

namespace {

// A finite value rounded to a number of significant digits:
// value = 0.d1d2d3... * 10^(exponent + 1), i.e. d1 stands at 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // exactly the requested count
    int exponent = 0;
};

// Digits and exponent of to_chars' scientific text ("-1.25e+07").
Decimal FromScientific(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    for (; text[i] != 'e'; ++i)
        if (text[i] != '.') d.digits.push_back(text[i]);
    ++i;
    if (text[i] == '+') ++i;
    std::from_chars(text.data() + i, text.data() + text.size(), d.exponent);
    return d;
}

Decimal ToDecimal(double value, int significantDigits) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, significantDigits - 1);
    return FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// The fewest significant digits that read back as the same value.
Decimal ShortestDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

bool IsAllZeros(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}

std::string WithoutTrailingZeros(std::string digits) {
    const auto last = digits.find_last_not_of('0');
    digits.erase(last == std::string::npos ? 1 : last + 1);
    return digits;
}

std::string NonFiniteText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// "2.5E11", "1E-5", "-1.25E+07": significant digits, a point only when more
// than one digit, the exponent with a sign when negative (or always when
// asked), padded with zeros to minExponentDigits.
std::string ExponentText(bool negative, const std::string& digits, int exponent, bool plusSign,
                         int minExponentDigits) {
    std::string out = negative ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'E';
    if (exponent < 0) out += '-';
    else if (plusSign) out += '+';
    std::string exponentDigits = std::to_string(std::abs(exponent));
    if (static_cast<int>(exponentDigits.size()) < minExponentDigits)
        exponentDigits.insert(0, minExponentDigits - exponentDigits.size(), '0');
    return out + exponentDigits;
}

// Rounds the decimal to `decimals` places (half away from zero) and writes it
// with exactly that many decimals, at least one digit before the point, and
// optionally "," between groups of three integer digits.
std::string FixedText(const Decimal& d, int decimals, bool grouping) {
    // Digits of the value times 10^decimals: the significant digits shifted by
    // (exponent + 1 - count + decimals) places.
    const int shift = d.exponent + 1 - static_cast<int>(d.digits.size()) + decimals;
    std::string scaled;
    if (shift >= 0) {
        scaled = d.digits + std::string(shift, '0');
    } else if (-shift > static_cast<int>(d.digits.size())) {
        scaled = "0";  // below half a unit of the last place
    } else {
        scaled = d.digits.substr(0, d.digits.size() + shift);
        const bool roundUp = d.digits[d.digits.size() + shift] >= '5';
        if (scaled.empty()) scaled = "0";
        if (roundUp) {
            int i = static_cast<int>(scaled.size()) - 1;
            for (; i >= 0 && scaled[i] == '9'; --i) scaled[i] = '0';
            if (i < 0) scaled.insert(0, "1");
            else ++scaled[i];
        }
    }
    if (static_cast<int>(scaled.size()) < decimals + 1)
        scaled.insert(0, decimals + 1 - scaled.size(), '0');
    std::string integerPart = scaled.substr(0, scaled.size() - decimals);
    const std::string fraction = scaled.substr(scaled.size() - decimals);
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size() - 1));
    if (grouping) {
        for (int i = static_cast<int>(integerPart.size()) - 3; i > 0; i -= 3) integerPart.insert(i, ",");
    }
    std::string out = d.negative && !IsAllZeros(scaled) ? "-" : "";
    out += integerPart;
    if (decimals > 0) out += '.' + fraction;
    return out;
}

// Shortest plain form of already rounded digits: no trailing zeros, no point
// for whole numbers.
std::string PlainText(const Decimal& d) {
    const std::string digits = WithoutTrailingZeros(d.digits);
    std::string out = d.negative ? "-" : "";
    if (d.exponent < 0) {
        return out + "0." + std::string(-d.exponent - 1, '0') + digits;
    }
    const std::size_t integerDigits = static_cast<std::size_t>(d.exponent) + 1;
    if (digits.size() <= integerDigits) return out + digits + std::string(integerDigits - digits.size(), '0');
    return out + digits.substr(0, integerDigits) + '.' + digits.substr(integerDigits);
}

// The general form: plain, or the exponent form when the integer digits
// exceed maxIntegerDigits or the magnitude is below 10^minExponent.
std::string GeneralText(double value, int precision, int minExponent, int minExponentDigits) {
    if (value == 0) return "0";
    const Decimal d = ToDecimal(value, precision);
    if (d.exponent >= precision || d.exponent < minExponent)
        return ExponentText(d.negative, WithoutTrailingZeros(d.digits), d.exponent, false, minExponentDigits);
    return PlainText(d);
}

}  // namespace

void AppendDecimal(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string FormatPDFReal(double value) {
    if (!std::isfinite(value)) value = 0;
    constexpr int kDigits = 10;
    if (ToDecimal(value, kDigits).exponent < kDigits) return FloatToStrFDot(value, TqxFloatFormat::ffFixed, kDigits, kDigits);
    // PDF has no exponent form: a value of more integer digits is written
    // out in full, with every digit it needs to read back the same.
    std::string text = PlainText(ShortestDecimal(value));
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string FloatToStrDot(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    return GeneralText(value, 15, -4, 0);
}

std::string FloatToStrFDot(double value, TqxFloatFormat format, int precision, int digits) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    precision = std::clamp(precision, 1, 17);
    switch (format) {
        case TqxFloatFormat::ffGeneral:
            return GeneralText(value, precision, -5, std::clamp(digits, 0, 4));
        case TqxFloatFormat::ffExponent: {
            const Decimal d = ToDecimal(value, precision);
            const bool negative = d.negative && !IsAllZeros(d.digits);
            return ExponentText(negative, d.digits, d.exponent, true, std::clamp(digits, 0, 4));
        }
        case TqxFloatFormat::ffFixed:
        case TqxFloatFormat::ffNumber: {
            const Decimal d = ToDecimal(value, precision);
            if (d.exponent >= precision) return GeneralText(value, precision, -5, 0);
            return FixedText(d, std::clamp(digits, 0, 18), format == TqxFloatFormat::ffNumber);
        }
    }
    return {};
}

double StrToFloatDot(std::string_view text) {
    std::string_view number = text;
    if (!number.empty() && number[0] == '+' && (number.size() < 2 || number[1] != '-')) number.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() ||
        !std::isfinite(value))
        throw EConvertError(FormatMessage("'%s' is not a valid floating point value", std::string(text)));
    return value;
}

bool TryTextToInt(std::string_view text, int32_t& value) {
    value = 0;
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size()) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) return false;
    value = static_cast<int32_t>(result);
    return true;
}

}  // namespace qx
