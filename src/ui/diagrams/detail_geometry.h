#pragma once
#include "channel/polar_block.h"
#include "channel/sensor_channel.h"
#include <QPointF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace kestra {

// The polar detail display is laid out in scale units, the same on both axes, with y growing
// downwards: the circle view on the left, the unrolled crank-angle graph on the right.
struct detail_size {
    double W = 0;
    double H = 0;
};

inline constexpr double detail_reference_radius = 30; // a sample equal to the cycle mean
inline constexpr double detail_alarm_radius = 50;     // 100 % of alarm
inline constexpr double detail_engine_radius = 45;    // the outer engine circle
inline constexpr double detail_spoke_radius = 55;
inline constexpr double detail_label_radius_a = 65;   // bank A and in-line cylinders
inline constexpr double detail_label_radius_b = 60;   // bank B, staggered inside bank A
inline constexpr double detail_relative_min = -80;    // limits of a relative deviation on the circle
inline constexpr double detail_relative_max = 48;
inline constexpr double detail_absolute_limit = 70;   // 140 % of alarm and more
inline constexpr double detail_alarm_height = 75;     // 100 % of alarm above the baseline
inline constexpr double detail_top_margin = 10;
// One full turn of the circle is one engine cycle of 256 samples.
inline constexpr double detail_sample_step = 0.024543692606170234;

using detail_points = std::array<QPointF, block_samples>;

QPointF circle_centre(const detail_size& s);
// Sample 0 at the top, the samples running clockwise.
double sample_direction(int sample);
// The point at radius r in direction a around the circle centre; a negative radius lies on
// the opposite side of the centre.
QPointF point_on_circle(const detail_size& s, double r, double a);

// The unrolled graph: sample 0 at its left edge, sample 255 at its right edge.
double unrolled_left(const detail_size& s);
double unrolled_width(const detail_size& s);
double unrolled_x(const detail_size& s, int sample);
double baseline_y(const detail_size& s);
double mean_line_y(const detail_size& s);
double alarm_line_y(const detail_size& s);
// A point above the top margin is drawn on it.
double within_top_margin(double y);

// A circle of 256 points around the centre.
detail_points circle_points(const detail_size& s, double radius);

// One curve in both views.
struct detail_curve {
    detail_points circle;
    detail_points unrolled;
};

// A block relative to its cycle mean, (sample - mean) * scale around the reference circle
// (limited to -80..48 there) and around the mean line. No curve for a negative mean or a scale
// that is no finite number.
std::optional<detail_curve> relative_curve(const sample_block& block, double scale, const detail_size& s);

// A thermosignal block in percent of alarm, |sample - adc_offset| * 100 / divisor: 100 % on
// the alarm circle and the alarm line, at most radius 70. No curve for a divisor of 0 or less.
std::optional<detail_curve> absolute_curve(const sample_block& block, int adc_offset, double divisor,
                                           const detail_size& s);

// A firing position: its spoke and label around the circle and its mark on the unrolled axis.
struct firing_mark {
    QPointF spoke_end;
    QPointF label_at;
    double axis_x = 0;
    QString caption;
    bool bank_b = false;
};

// The firing positions of the channel's engine, at most 24; one engine cycle is one turn.
std::vector<firing_mark> firing_marks(const sensor_channel& ch, const detail_size& s);

} // namespace kestra
