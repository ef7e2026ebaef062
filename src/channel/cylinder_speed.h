#pragma once
#include "channel/cylinder_angles.h"
#include "channel/cylinder_values.h"
#include "channel/polar_block.h"
#include "config/station_settings.h"

namespace kestra {

// Cylinder speeds above this are stored as it, with no deviation of their own (k = 0).
inline constexpr double max_cylinder_speed = 4000;

// Seconds per tick of the Evaluator's timer: 2.5 MHz when the second character of the firmware
// text is "2", else 0.000000333 s.
double evaluator_tick(const QString& status_fw);

// Revolutions per minute of a mean tick count per angle step: the count rounded to n, then
// 60 / (n * 256 * tick). A count rounding to 0 would divide by zero and a negative count is no
// time at all: both are faults.
evaluated<double> speed_of_ticks(double mean_ticks, double tick);

// The speed at sample index x: the windowed average of the tick counts around x as a speed.
evaluated<double> avg_speed_at(const sample_block& block, int x, double tick, int w);

// The speed of every cylinder of the channel's engine (in the given order) and its deviation
// from the cycle mean in rpm, computed from the block's tick counts with half-width w.
evaluated<cylinder_values> cylinder_speeds(const sensor_channel& ch, const sample_block& block, int w,
                                           cylinder_order order);

// The gateway's per-cylinder speeds: cylinder order, written to cyl_speed and cyl_speed_dev.
// On a fault the record keeps its previous values and the fault's description is returned;
// an empty text means success.
QString calc_cyl_speed(sensor_channel& ch, const sample_block& block, const station_settings& settings);

} // namespace kestra
