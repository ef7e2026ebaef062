#pragma once
#include "channel/polar_block.h"
#include "channel/sensor_channel.h"
#include <algorithm>
#include <initializer_list>

namespace kestra::test {

// A channel record with the engine parameters of a parameter frame.
inline sensor_channel engine(int32_t numzyl, int32_t cylconf, int32_t enginetype,
                             std::initializer_list<int32_t> firing_order,
                             std::initializer_list<int32_t> firing_angle)
{
    sensor_channel ch;
    ch.NUMZYL = numzyl;
    ch.CYLCONF = cylconf;
    ch.ENGINETYPE = enginetype;
    std::copy(firing_order.begin(), firing_order.end(), ch.FIRINGORDER.begin());
    std::copy(firing_angle.begin(), firing_angle.end(), ch.FIRINGANGLE.begin());
    ch.ALARMLEVEL = 3;
    ch.status_fw = QStringLiteral("V2.10");
    return ch;
}

// In-line four-cylinder two-stroke, firing 1 3 4 2 every 90 degrees: cylinders 1..4 at the
// sample indexes 0, 191, 64, 128.
inline sensor_channel two_stroke_in_line() { return engine(4, 4, 2, {1, 3, 4, 2}, {0, 90, 90, 90}); }

inline sample_block filled_block(int32_t value)
{
    sample_block b;
    b.fill(value);
    return b;
}

// Fills the samples from..to (inclusive) of a block.
inline void fill_samples(sample_block& b, int from, int to, int32_t value)
{
    for (int i = from; i <= to; ++i)
        b[static_cast<size_t>(i)] = value;
}

} // namespace kestra::test
