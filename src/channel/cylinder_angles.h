#pragma once
#include "channel/engine_geometry.h"
#include "channel/polar_block.h"
#include "channel/sensor_channel.h"
#include <array>

namespace kestra {

// The order of the per-cylinder values: entry c - 1 for cylinder c (the gateway's values and the
// bar graphs in cylinder order), or entry b - 1 for firing position b - 1 (the bar graphs in
// firing order).
enum class cylinder_order { by_cylinder, by_firing_position };

// The sample index of each cylinder (or firing position) of the channel's engine.
struct cylinder_indexes {
    int count = 0;
    std::array<int, max_cylinders> index{};
};

// How many cylinders the loops run over: NUMZYL limited to 0..24.
int cylinder_count(const sensor_channel& ch);

// Crank angle at which firing position p fires: FIRINGANGLE[0] + ... + FIRINGANGLE[p].
int64_t firing_position_angle(const sensor_channel& ch, int position);

// Crank angle of cylinder c (1..24): the firing angle of the position that holds it, found by
// the CYLCONF rule (in-line: the entry equals c; V engine: v_position_number equals c). A
// cylinder that no position holds, or any other CYLCONF, is evaluated at angle 0.
int64_t cylinder_angle(const sensor_channel& ch, int cylinder);

// Sample index of a crank angle: angle * 255 / the engine cycle (cycle_degrees), rounded half
// to even. An index outside the block is a fault.
evaluated<int> sample_index_of_angle(int64_t angle, int32_t enginetype);

// The sample indexes of all cylinders in the given order. NUMZYL below 1 or an index outside the
// block is a fault.
evaluated<cylinder_indexes> cylinder_sample_indexes(const sensor_channel& ch, cylinder_order order);

} // namespace kestra
