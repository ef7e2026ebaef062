#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestra {

// Every real-to-integer conversion of the station rounds to the nearest integer with halves
// going to the even neighbour, as the Evaluator values and the stored files were made that way.
// std::nearbyint does exactly that in the default rounding mode.
inline double round_half_even(double value)
{
    return std::nearbyint(value);
}

// Rounds and clamps into the range of T. NaN gives 0. Returns true in *clamped when the
// value had to be moved into range, so callers can trace it.
template <typename T>
T round_to(double value, bool* clamped = nullptr)
{
    if (clamped)
        *clamped = false;
    if (std::isnan(value)) {
        if (clamped)
            *clamped = true;
        return T{0};
    }
    const double r = round_half_even(value);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (r < lo) {
        if (clamped)
            *clamped = true;
        return std::numeric_limits<T>::min();
    }
    if (r > hi) {
        if (clamped)
            *clamped = true;
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(r);
}

} // namespace kestra
