#pragma once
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

// Position number of a firing-order entry on a V engine (CYLCONF 2). With plain numbers (the
// first entry 100 or less) it is the entry; with banks, bank A cylinder n (101..200) is 2n - 1
// and bank B cylinder n (above 200) is 2n, so A1 B1 A2 B2 count 1 2 3 4. Entries that name
// neither give 0, which no cylinder matches.
int v_position_number(int32_t entry, int32_t first_entry);

// Crank angle of cylinder c (1..24): the firing angle of the position that holds it, found by
// the CYLCONF rule (4: the entry equals c; 2: the position number equals c). A cylinder that no
// position holds, or any other CYLCONF, is evaluated at angle 0.
int64_t cylinder_angle(const sensor_channel& ch, int cylinder);

// Sample index of a crank angle: angle * 255 / 720 on a four-stroke engine (ENGINETYPE 4), else
// angle * 255 / 360, rounded half to even. An index outside the block is a fault.
evaluated<int> sample_index_of_angle(int64_t angle, int32_t enginetype);

// The sample indexes of all cylinders in the given order. NUMZYL below 1 or an index outside the
// block is a fault.
evaluated<cylinder_indexes> cylinder_sample_indexes(const sensor_channel& ch, cylinder_order order);

} // namespace kestra
