/*
 * Writes a raw integer times a scale factor as decimal text. The constructor finds, once, an exact
 * integer mantissa and decimal count for the factor, and append then works in integer arithmetic.
 * When no such pair exists, append writes the double product instead.
 */
#include "logging/scaled_value.h"
#include <charconv>
#include <cmath>

namespace kestra {

scaled_value::scaled_value(double factor) : factor_(factor)
{
    double power = 1;
    for (int d = 0; d <= 9; ++d, power *= 10) {
        const double m = factor * power;
        // Factor 0.05 gives 0.05 at d 0 and 0.5 at d 1, then 5 at d 2: mantissa 5, decimals 2.
        if (std::isfinite(m) && std::fabs(m) < 1e9 && std::fabs(m - std::round(m)) < 1e-6) {
            mantissa_ = static_cast<int64_t>(std::llround(m));
            decimals_ = d;
            return;
        }
    }
    decimal_ = false;
}

void scaled_value::append(std::string& out, int32_t raw) const
{
    char text[32];
    if (!decimal_) {
        const auto r = std::to_chars(text, text + sizeof text, raw * factor_);
        out.append(text, r.ptr);
        return;
    }
    const int64_t product = raw * mantissa_;
    if (decimals_ == 0) {
        const auto r = std::to_chars(text, text + sizeof text, product);
        out.append(text, r.ptr);
        return;
    }
    uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
    char digits[24];
    int n = 0;
    // Least significant first, at least one digit before the point.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 || n <= decimals_);
    int first_kept = 0; // trailing zeros of the fraction are dropped
    while (first_kept < decimals_ && digits[first_kept] == '0')
        ++first_kept;
    if (product < 0)
        out += '-';
    for (int i = n - 1; i >= decimals_; --i)
        out += digits[i];
    if (first_kept < decimals_) {
        out += '.';
        for (int i = decimals_ - 1; i >= first_kept; --i)
            out += digits[i];
    }
}

} // namespace kestra
