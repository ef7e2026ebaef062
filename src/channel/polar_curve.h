#pragma once
#include "channel/polar_block.h"
#include <vector>

namespace kestra {

struct polar_point {
    double x = 0;
    double y = 0;
};

// What the panel's XY plot shows of one block: the trace (1 thermosignal, 2 angular), its points
// in the order they are joined, and the axes. The trace is cleared and made visible on every
// block; a block whose mean is 0 or negative leaves it empty.
struct polar_curve {
    polar_kind kind = polar_kind::thermosignal;
    int trace = 1;
    bool visible = true;
    std::vector<polar_point> points;
    double axis_min = -65; // both axes
    double axis_span = 130;
};

// The reference circle that a sample equal to the block mean lies on.
inline constexpr double polar_reference_radius = 30;
// The panel plot has always used these two constants for pi and the step per sample, so sample
// 255 lands almost on the direction of sample 0 and closes the curve.
inline constexpr double polar_pi = 3.1415;
inline constexpr double polar_step = 6.283 / 255;

// The closed polar curve of a block around the reference circle: sample 0 at the top, running
// clockwise, radius (sample - mean) * scale + 30. No points when the mean is 0 or less, nor for
// a scale that is not a finite number (a settings value too large to read).
polar_curve compute_polar_curve(polar_kind kind, const sample_block& block, double scale);

} // namespace kestra
