#pragma once
#include "channel/polar_block.h"

namespace kestra {

// Mean of the samples around index x with half-width w (zyl_speed_range), over the ring of one
// engine cycle:
// - x - w >= 0 and x + w <= 255: the 2w + 1 samples x - w .. x + w;
// - x - w < 0: the samples x - w + 256 .. 255 and 0 .. x + w (the window wraps to the cycle end);
// - x + w > 255: the single sample at x, not averaged, as the Evaluator software always did.
// An index outside 0..255 or a half-width outside 0..127 is a fault.
evaluated<double> windowed_average(const sample_block& block, int x, int w);

} // namespace kestra
