/*
 * Averages a window of samples around one index of a 256-sample cycle block. The sums are taken in
 * 64 bits, so they cannot overflow for any int32 block.
 */
#include "channel/cylinder_window.h"

namespace kestra {

namespace {
// 127 is the widest half-width whose window of 255 samples fits in the block without covering a
// sample twice.
constexpr int max_half_width = block_samples / 2 - 1;

int64_t sum_range(const sample_block& block, int from, int to)
{
    int64_t sum = 0;
    for (int i = from; i <= to; ++i)
        sum += block[static_cast<size_t>(i)];
    return sum;
}
} // namespace

evaluated<double> windowed_average(const sample_block& block, int x, int w)
{
    if (x < 0 || x >= block_samples)
        return fault_of<double>(QStringLiteral("sample index %1 outside 0..255").arg(x));
    if (w < 0 || w > max_half_width)
        return fault_of<double>(QStringLiteral("averaging half-width %1 outside 0..%2").arg(w).arg(max_half_width));
    const double width = 2.0 * w + 1;
    if (x - w < 0) {
        // Example: x = 1 and w = 3 sum samples 254 and 255 and then 0..4, seven samples in all,
        // and divide by 7.
        const int64_t sum = sum_range(block, x - w + block_samples, block_samples - 1) + sum_range(block, 0, x + w);
        return {static_cast<double>(sum) / width, {}};
    }
    if (x + w > block_samples - 1)
        return {static_cast<double>(block[static_cast<size_t>(x)]), {}};
    return {static_cast<double>(sum_range(block, x - w, x + w)) / width, {}};
}

} // namespace kestra
