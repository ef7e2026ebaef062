/*
 * Copies a stored curve into a cycle block and averages a block.
 */
#include "channel/polar_block.h"
#include <algorithm>

namespace kestra {

sample_block block_of(const std::array<int32_t, curve_points>& curve)
{
    sample_block block{};
    // Only the first 256 points are copied; the curve's last point is left out.
    std::copy_n(curve.begin(), block_samples, block.begin());
    return block;
}

double block_mean(const sample_block& block)
{
    int64_t sum = 0; // 256 int32 samples cannot overflow 64 bits
    for (int32_t s : block)
        sum += s;
    return static_cast<double>(sum) / block_samples;
}

} // namespace kestra
