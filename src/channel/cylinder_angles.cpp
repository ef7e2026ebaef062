/*
 * Turns a channel's engine configuration into the sample index of each cylinder or firing position
 * in a block. Firing angles are summed up to a position, a cylinder is first mapped to its
 * position through FIRINGORDER under the CYLCONF rule, and the resulting crank angle is scaled and
 * rounded to an index. The per-cylinder loop stops at the first fault and returns no partial
 * result.
 */
#include "channel/cylinder_angles.h"
#include "channel/rounding.h"
#include <algorithm>

namespace kestra {

namespace {
// The firing position that holds the cylinder, or -1.
int position_of_cylinder(const sensor_channel& ch, int cylinder)
{
    // Only the first cylinder_count positions are searched; a cylinder not found among them yields
    // -1.
    const int n = cylinder_count(ch);
    for (int p = 0; p < n; ++p) {
        const int32_t entry = ch.FIRINGORDER[static_cast<size_t>(p)];
        // Any CYLCONF other than these two never matches, so every cylinder lands at -1 and angle
        // 0.
        if (ch.CYLCONF == cylconf_in_line && entry == cylinder)
            return p;
        if (ch.CYLCONF == cylconf_v_engine && v_position_number(entry, ch.FIRINGORDER[0]) == cylinder)
            return p;
    }
    return -1;
}
} // namespace

int cylinder_count(const sensor_channel& ch)
{
    // Negative NUMZYL gives 0 iterations, and a value above max_cylinders is capped.
    return std::clamp<int32_t>(ch.NUMZYL, 0, max_cylinders);
}

int64_t firing_position_angle(const sensor_channel& ch, int position)
{
    int64_t angle = 0;
    // The sum includes FIRINGANGLE[position] itself: with 0, 120, 120, position 2 fires at 240.
    for (int p = 0; p <= position && p < max_cylinders; ++p)
        angle += ch.FIRINGANGLE[static_cast<size_t>(p)];
    return angle;
}

int64_t cylinder_angle(const sensor_channel& ch, int cylinder)
{
    const int p = position_of_cylinder(ch, cylinder);
    return p < 0 ? 0 : firing_position_angle(ch, p);
}

evaluated<int> sample_index_of_angle(int64_t angle, int32_t enginetype)
{
    // Example: angle 360 over a cycle of 720 gives 127.5, which rounds to the even 128.
    const double index = round_half_even(static_cast<double>(angle) * 255.0 / cycle_degrees(enginetype));
    if (index < 0 || index >= block_samples)
        return fault_of<int>(QStringLiteral("sample index %1 of crank angle %2 outside 0..255")
                                 .arg(index, 0, 'f', 0)
                                 .arg(angle));
    return {static_cast<int>(index), {}};
}

evaluated<cylinder_indexes> cylinder_sample_indexes(const sensor_channel& ch, cylinder_order order)
{
    // Only NUMZYL below 1 is refused here; a larger value is capped by cylinder_count.
    if (ch.NUMZYL < 1)
        return fault_of<cylinder_indexes>(QStringLiteral("NUMZYL %1 outside 1..24").arg(ch.NUMZYL));
    cylinder_indexes result;
    result.count = cylinder_count(ch);
    for (int k = 0; k < result.count; ++k) {
        // by_cylinder looks up cylinder k + 1 through its position, while by_firing_position uses
        // position k directly.
        const int64_t angle = order == cylinder_order::by_cylinder ? cylinder_angle(ch, k + 1)
                                                                    : firing_position_angle(ch, k);
        const evaluated<int> index = sample_index_of_angle(angle, ch.ENGINETYPE);
        if (!index.ok())
            return fault_of<cylinder_indexes>(index.fault);
        result.index[static_cast<size_t>(k)] = index.value;
    }
    return {result, {}};
}

} // namespace kestra
