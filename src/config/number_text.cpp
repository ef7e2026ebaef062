/*
 * Formats doubles in the "Str" text form and reads text by the "Val" rule, both through to_chars
 * and from_chars so the process locale never changes the point. str_form rounds to 15 significant
 * digits in scientific notation, keeps only the mantissa digits, and then picks one of three
 * layouts: exponent form, whole digits with an optional fraction, or a point followed by leading
 * zeros. val_number copies the longest leading number into an ASCII buffer, converts it, and
 * saturates when the value is out of range.
 */
#include "config/number_text.h"
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <string>

namespace kestra {

namespace {

constexpr int significant_digits = 15;

// digits holds the mantissa digits with no point and no trailing zeros. The first digit comes
// before the point, and the exponent has a sign and at least two digits: "1" with -5 gives
// "1E-05", and "138888888888889" with -3 gives "1.38888888888889E-03".
QString exponent_form(const std::string& digits, int exponent)
{
    QString out = QString::fromLatin1(digits.substr(0, 1).c_str());
    if (digits.size() > 1)
        out += QLatin1Char('.') + QString::fromLatin1(digits.substr(1).c_str());
    out += QLatin1Char('E');
    out += exponent < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
    return out;
}

} // namespace

QString str_form(double value)
{
    if (std::isnan(value))
        return QStringLiteral(" NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Inf") : QStringLiteral(" Inf");
    // Negative zero compares equal to 0.0, so it gets the blank sign and then the " 0" below.
    const QString sign = std::signbit(value) && value != 0.0 ? QStringLiteral("-") : QStringLiteral(" ");
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0)
        return QStringLiteral(" 0");

    // Round to 15 significant digits; the exponent comes from the rounded value so 9.99...e2
    // rounding up to 1e3 is placed correctly.
    // to_chars and from_chars ignore the process locale (a German locale would turn the point
    // into a comma with printf and strtod).
    char buf[64];
    // A precision of 14 after the point gives 15 significant digits. For example, 999 becomes
    // "9.99000000000000e+02", so the exponent is 2 and the digits trimmed below are "999".
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, significant_digits - 1);
    std::string text(buf, res.ptr);
    const auto e_pos = text.find('e');
    int exponent = std::atoi(text.c_str() + e_pos + 1);
    std::string digits;
    for (size_t i = 0; i < e_pos; ++i)
        if (text[i] != '.')
            digits += text[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const int digit_count = static_cast<int>(digits.size());
    // An exponent of 15 or more, or below -4, always uses the exponent form, as in 1e15 giving "
    // 1E+15" and 1e-5 giving " 1E-05".
    if (exponent >= significant_digits || exponent < -4)
        return sign + exponent_form(digits, exponent);

    // For 123.45 the digits are "12345" with exponent 2, giving whole "123" and fraction "45", so
    // " 123.45". For 1e3 the digits are "1", and the whole part is padded with zeros to "1000".
    if (exponent >= 0) {
        std::string whole = digits.substr(0, std::min<size_t>(digits.size(), static_cast<size_t>(exponent + 1)));
        while (static_cast<int>(whole.size()) < exponent + 1)
            whole += '0';
        std::string fraction = digit_count > exponent + 1 ? digits.substr(static_cast<size_t>(exponent + 1)) : std::string();
        QString out = sign + QString::fromLatin1(whole.c_str());
        if (!fraction.empty())
            out += QLatin1Char('.') + QString::fromLatin1(fraction.c_str());
        return out;
    }

    // For 0.05 the exponent is -2, which means one zero after the point, so the result is " .05".
    const int leading_zeros = -exponent - 1;
    // For 1/720 the exponent is -3 and the digits number 15, and 2 + 15 > 15, so the exponent form
    // is used instead of a fixed form with 17 digits.
    if (leading_zeros + digit_count > significant_digits)
        return sign + exponent_form(digits, exponent);
    return sign + QLatin1Char('.') + QString(leading_zeros, QLatin1Char('0')) + QString::fromLatin1(digits.c_str());
}

double val_number(const QString& text)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    // Only blanks and tabs are skipped. Any other leading character ends the number, which gives
    // 0.
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    std::string number;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        number += static_cast<char>(text[i++].toLatin1());
    bool digits = false;
    // The unicode < 128 test keeps out digits of other scripts that isDigit accepts but toLatin1
    // cannot carry.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        number += static_cast<char>(text[i++].toLatin1());
        digits = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < n && text[i].unicode() < 128 && text[i].isDigit()) {
            number += static_cast<char>(text[i++].toLatin1());
            digits = true;
        }
    }
    // Text such as "abc", "-" or "." has no digit and gives 0.
    if (!digits)
        return 0.0;
    // An exponent is taken only when it has digits, so "1e" and "2E+" keep just the mantissa.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        std::string exponent = "e";
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent += static_cast<char>(text[j++].toLatin1());
        bool exponent_digits = false;
        while (j < n && text[j].unicode() < 128 && text[j].isDigit()) {
            exponent += static_cast<char>(text[j++].toLatin1());
            exponent_digits = true;
        }
        if (exponent_digits)
            number += exponent;
    }
    const char* first = number.c_str();
    // from_chars does not accept a leading '+', so it is stepped over.
    if (*first == '+')
        ++first;
    double v = 0.0;
    const auto res = std::from_chars(first, number.c_str() + number.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: saturate, the integer conversions clamp later.
        const bool negative = number[0] == '-';
        // "1e400" saturates to HUGE_VAL and "1e-400" gives 0.0.
        const bool tiny = number.find("e-") != std::string::npos;
        return tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return v;
}

} // namespace kestra
