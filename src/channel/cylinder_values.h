#pragma once
#include "channel/sensor_channel.h"
#include <array>
#include <cstdint>

namespace kestra {

// One value and one deviation from the cycle mean per cylinder (or bar), entries 0..count-1.
struct cylinder_values {
    int count = 0;
    std::array<int32_t, max_cylinders> value{};
    std::array<double, max_cylinders> dev{};
};

// Writes the first count entries into the record's arrays; the rest keep what they held.
inline void store_cylinder_values(const cylinder_values& from, std::array<int32_t, max_cylinders>& values,
                                  std::array<double, max_cylinders>& dev)
{
    for (size_t c = 0; c < static_cast<size_t>(from.count) && c < max_cylinders; ++c) {
        values[c] = from.value[c];
        dev[c] = from.dev[c];
    }
}

} // namespace kestra
