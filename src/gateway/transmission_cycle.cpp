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
// per-cylinder phase goes on to the link state, so both per-cylinder parts go together. The
// link state closes every cycle.
constexpr int link_phase = 4;
constexpr std::array<phase_row, 5> phases{{
    {kind_linear, 1, 1},
    {kind_status, 2, 2},
    {kind_cyl_speed, 3, link_phase},
    {kind_cyl_thermo, link_phase, link_phase},
    {kind_link, 0, 0},
}};

bool phase_enabled(int phase, const transmission_switches& on)
{
    switch (phase) {
    case 0: return on.linear;
    case 1: return on.status;
    case link_phase: return on.link;
    default: return on.polar;
    }
}

// Without the link state the cycle goes from the per-cylinder phases straight back to the start,
// so it takes as many ticks as before the link state existed.
void leave_phase(transmission_cursor& cursor, int next, const transmission_switches& on)
{
    if (next == link_phase && !on.link)
        next = 0;
    if (cursor.phase == link_phase || next == 0)
        ++cursor.heartbeat;
    cursor.phase = next;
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
        leave_phase(cursor, row.next_when_disabled, on);
        return std::nullopt;
    }
    const int count = std::clamp(sensor_count, 0, channel_count);
    if (cursor.counter >= count) {
        cursor.counter = 0;
        leave_phase(cursor, row.next_after_last, on);
        return std::nullopt;
    }
    if (!connected)
        return std::nullopt;
    const part_request request{cursor.counter, row.kind};
    if (++cursor.counter >= count) {
        cursor.counter = 0;
        leave_phase(cursor, row.next_after_last, on);
    }
    return request;
}

} // namespace kestra
