/*
 * Computes positions for the polar detail display in scale units: a circle view centred a fifth of
 * the way across, and an unrolled graph on the right. Samples map to directions running clockwise
 * from the top and to evenly spaced x positions. The curve functions turn a block into matching
 * point arrays for both views, and firing_marks places the spokes, labels and axis marks with the
 * same direction convention.
 */
#include "ui/diagrams/detail_geometry.h"
#include "channel/cylinder_angles.h"
#include "channel/engine_geometry.h"
#include "channel/rounding.h"
#include "ui/diagrams/cylinder_captions.h"
#include <algorithm>
#include <cmath>

namespace kestra {

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

QPointF circle_centre(const detail_size& s) { return {s.W / 5 + 5, s.H / 2}; }

double sample_direction(int sample) { return pi / 2 - sample * detail_sample_step; }

// The sine term is subtracted because y grows downwards, so the falling sample_direction runs
// clockwise on screen.
QPointF point_on_circle(const detail_size& s, double r, double a)
{
    const QPointF c = circle_centre(s);
    return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

double unrolled_left(const detail_size& s) { return s.W / 2 - 10; }

// Example: W = 300 gives left 140 and width 295 - 140 = 155, so unrolled_x(255) is 295.
double unrolled_width(const detail_size& s) { return (s.W - 5) - unrolled_left(s); }

double unrolled_x(const detail_size& s, int sample) { return unrolled_left(s) + sample * unrolled_width(s) / 255; }

double baseline_y(const detail_size& s) { return s.H - 15; }

double mean_line_y(const detail_size& s) { return baseline_y(s) - round_half_even((s.H - 15 - 30) / 2); }

double alarm_line_y(const detail_size& s) { return baseline_y(s) - detail_alarm_height; }

double within_top_margin(double y) { return y < detail_top_margin ? detail_top_margin : y; }

detail_points circle_points(const detail_size& s, double radius)
{
    detail_points points;
    for (int i = 0; i < block_samples; ++i)
        points[static_cast<size_t>(i)] = point_on_circle(s, radius, sample_direction(i));
    return points;
}

std::optional<detail_curve> relative_curve(const sample_block& block, double scale, const detail_size& s)
{
    const double m = block_mean(block);
    if (m < 0 || !std::isfinite(scale))
        return std::nullopt;
    detail_curve curve;
    for (int i = 0; i < block_samples; ++i) {
        const double d = (block[static_cast<size_t>(i)] - m) * scale;
        // Only the circle view is limited, so the radius stays within -50..78. A radius below zero
        // is drawn across the centre. The unrolled point uses the unlimited d and is held only at
        // the top margin.
        const double r = detail_reference_radius + std::clamp(d, detail_relative_min, detail_relative_max);
        curve.circle[static_cast<size_t>(i)] = point_on_circle(s, r, sample_direction(i));
        curve.unrolled[static_cast<size_t>(i)] = {unrolled_x(s, i), within_top_margin(mean_line_y(s) - d)};
    }
    return curve;
}

std::optional<detail_curve> absolute_curve(const sample_block& block, int adc_offset, double divisor,
                                           const detail_size& s)
{
    // The test is written as !(divisor > 0) so that NaN is refused too, because every comparison
    // with NaN is false.
    if (!(divisor > 0) || !std::isfinite(divisor))
        return std::nullopt;
    detail_curve curve;
    for (int i = 0; i < block_samples; ++i) {
        // Example: a sample 100 above adc_offset with a divisor of 200 gives p = 50, a radius of
        // 25 and a height of 37.5 above the baseline. Since p is never negative, the radius stays
        // within 0..70.
        const double p = std::abs(static_cast<double>(block[static_cast<size_t>(i)]) - adc_offset) * 100 / divisor;
        const double r = std::clamp(p * detail_alarm_radius / 100, -detail_absolute_limit, detail_absolute_limit);
        curve.circle[static_cast<size_t>(i)] = point_on_circle(s, r, sample_direction(i));
        curve.unrolled[static_cast<size_t>(i)] = {unrolled_x(s, i),
                                                  within_top_margin(baseline_y(s) - p * detail_alarm_height / 100)};
    }
    return curve;
}

std::vector<firing_mark> firing_marks(const sensor_channel& ch, const detail_size& s)
{
    const double cycle = cycle_degrees(ch.ENGINETYPE);
    const int n = cylinder_count(ch);
    std::vector<firing_mark> marks;
    marks.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double angle = static_cast<double>(firing_position_angle(ch, k));
        // The firing angle is converted from the engine cycle into radians of one full turn,
        // starting at the top and running clockwise; half a cycle points straight down.
        const double direction = pi / 2 - angle * 360.0 / cycle * pi / 180;
        const int32_t entry = ch.FIRINGORDER[static_cast<size_t>(k)];
        firing_mark mark;
        mark.bank_b = decode_firing_entry(entry).bank == QLatin1Char('B');
        mark.spoke_end = point_on_circle(s, detail_spoke_radius, direction);
        mark.label_at = point_on_circle(s, mark.bank_b ? detail_label_radius_b : detail_label_radius_a,
                                        direction);
        // The mark sits at the same fraction of the cycle along the unrolled width, so it lines up
        // with the sample at that crank angle.
        mark.axis_x = unrolled_left(s) + angle * unrolled_width(s) / cycle;
        mark.caption = detail_caption(entry);
        marks.push_back(mark);
    }
    return marks;
}

} // namespace kestra
