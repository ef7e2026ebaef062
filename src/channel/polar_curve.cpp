/*
 * Builds the XY points of one block's polar curve for the panel plot.
 */
#include "channel/polar_curve.h"
#include <cmath>

namespace kestra {

polar_curve compute_polar_curve(polar_kind kind, const sample_block& block, double scale)
{
    polar_curve curve;
    curve.kind = kind;
    curve.trace = static_cast<int>(kind);
    const double mean = block_mean(block);
    // The curve keeps its kind and trace but has no points, so the panel shows an empty trace.
    if (mean <= 0 || !std::isfinite(scale))
        return curve;
    curve.points.reserve(block_samples);
    for (int i = 0; i < block_samples; ++i) {
        const double angle = polar_pi / 2 - i * polar_step;
        // Example: with scale 2, a sample equal to the mean lies at r = 30, and a sample 5 above
        // the mean at r = 40.
        const double r = (block[static_cast<size_t>(i)] - mean) * scale + polar_reference_radius;
        curve.points.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return curve;
}

} // namespace kestra
