#include "gateway/transmission_cycle.h"
#include "channel/sensor_channel.h"
#include "gateway/register_image.h"
#include <algorithm>
#include <array>

namespace kestra {

namespace {

struct phase_row {
    int16_t kind;
    int next_after_last;
    int next_when_disabled;
};

// The status phase follows the linear one whether or not that is enabled, and a disabled
// per-cylinder phase returns to the start, so both per-cylinder parts go together.
constexpr std::array<phase_row, 4> phases{{
    {kind_linear, 1, 1},
    {kind_status, 2, 2},
    {kind_cyl_speed, 3, 0},
    {kind_cyl_thermo, 0, 0},
}};

bool phase_enabled(int phase, const transmission_switches& on)
{
    switch (phase) {
    case 0: return on.linear;
    case 1: return on.status;
    default: return on.polar;
    }
}

} // namespace

std::optional<part_request> transmission_step(transmission_cursor& cursor, const transmission_switches& on,
                                              int sensor_count, bool connected)
{
    if (cursor.phase < 0 || cursor.phase >= static_cast<int>(phases.size()))
        cursor.phase = 0;
    const phase_row& row = phases[static_cast<size_t>(cursor.phase)];
    cursor.kind = row.kind;
    if (!phase_enabled(cursor.phase, on)) {
        cursor.phase = row.next_when_disabled;
        return std::nullopt;
    }
    const int count = std::clamp(sensor_count, 0, channel_count);
    if (cursor.counter >= count) {
        cursor.counter = 0;
        cursor.phase = row.next_after_last;
        return std::nullopt;
    }
    if (!connected)
        return std::nullopt;
    const part_request request{cursor.counter, row.kind};
    if (++cursor.counter >= count) {
        cursor.counter = 0;
        cursor.phase = row.next_after_last;
    }
    return request;
}

} // namespace kestra
