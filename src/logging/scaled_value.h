#pragma once
#include <cstdint>
#include <string>

namespace kestra {

// A header SCALE as a decimal factor: the raw value times the factor written with exactly the
// decimals the factor has, so 3 at ".05" reads 0.15 and not 0.15000000000000002, and 750 at "1"
// reads 750.
class scaled_value {
public:
    explicit scaled_value(double factor = 1);
    void append(std::string& out, int32_t raw) const;

private:
    bool decimal_ = true; // factor == mantissa / 10^decimals exactly
    int64_t mantissa_ = 1;
    int decimals_ = 0;
    double factor_ = 1;
};

} // namespace kestra
