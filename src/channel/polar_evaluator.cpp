/*
 * Runs each polar block of one channel through the display steps and the per-cylinder evaluation.
 * evaluate_block reads the channel's thermosignal or angular curve, lets the detail window prepare
 * and computes the curve, and it stops there when the block mean is not positive. Otherwise it
 * fills the display copies and the sample matrix, publishes the curves, refreshes the bars, and
 * last computes the record's per-cylinder values from the matrix column. Faults do not throw here;
 * each one becomes a trace line under a prefix for its kind.
 */
#include "channel/polar_evaluator.h"
#include "channel/cylinder_bars.h"
#include "channel/cylinder_speed.h"
#include "channel/cylinder_thermo.h"
#include "platform/trace.h"
#include <cmath>

namespace kestra {

namespace {
QString fault_prefix(polar_kind kind)
{
    return kind == polar_kind::thermosignal ? QStringLiteral("error: disp thermosignal ")
                                            : QStringLiteral("error: disp angular ");
}
} // namespace

polar_evaluator::polar_evaluator(sensor_channel_table& channels, const station_globals& globals,
                                 const station_settings& settings)
    : channels_(channels), globals_(globals), settings_(settings)
{
}

void polar_evaluator::set_listener(polar_display_listener* listener)
{
    // A null listener is replaced by the built-in silent_, whose default bodies do nothing, so
    // listener_ is never null.
    listener_ = listener ? listener : &silent_;
}

void polar_evaluator::disp_thermosignal(int channel) { evaluate_block(channel, polar_kind::thermosignal); }

void polar_evaluator::disp_angular(int channel) { evaluate_block(channel, polar_kind::angular); }

void polar_evaluator::evaluate_block(int channel, polar_kind kind)
{
    // The index is checked before channels_.at is called, so a bad channel only writes a trace
    // line.
    if (!is_channel_index(channel)) {
        trace_line(fault_prefix(kind) + QStringLiteral("channel index %1 outside 0..5").arg(channel));
        return;
    }
    sensor_channel& ch = channels_.at(channel);
    const bool thermo = kind == polar_kind::thermosignal;
    const sample_block block = block_of(thermo ? ch.thermo_curve : ch.angular_curve);
    // The globals number sensors from 1, while channels count from 0.
    const int sensor = channel + 1;
    const bool detail_shown = globals_.polar_sensor == sensor;
    const bool detail_open = detail_shown && globals_.polar_window_open;

    // Prepare is sent before the block is tested, so the detail window redraws its frame even for
    // a block that is then dropped.
    if (detail_open)
        listener_->detail_prepare(channel);
    const double scale = thermo ? settings_.scale_polar_t : settings_.scale_polar_a;
    const polar_curve curve = compute_polar_curve(kind, block, scale);
    if (block_mean(block) <= 0) {
        // The trace stays cleared and nothing is evaluated.
        listener_->polar_curve_ready(channel, curve);
        return;
    }
    // A scale that is not finite only empties the curve; the copies, the matrix and the cylinder
    // values below are still evaluated.
    if (!std::isfinite(scale))
        trace_line(fault_prefix(kind) + QStringLiteral("polar scale %1 is not a finite number").arg(scale));

    // The copies are filled before detail_draw_curves and refresh_bars, which both read them.
    if (detail_shown)
        (thermo ? copies_.detail_thermo : copies_.detail_angular) = block;
    if (thermo && globals_.thermo_bar_sensor == sensor)
        copies_.thermo_bar = block;
    if (!thermo && globals_.bar_sensor == sensor)
        copies_.speed_bar = block;
    // The per-cylinder step reads this block back from the channel's column of the matrix.
    sample_matrix& matrix = thermo ? thermo_matrix_ : angular_matrix_;
    matrix.store(channel, block);

    listener_->polar_curve_ready(channel, curve);
    if (detail_open)
        listener_->detail_draw_curves(channel, copies_);
    refresh_bars(channel, kind);

    // Curves come before the first parameter set: no cylinders yet, nothing to evaluate and no fault.
    if (ch.NUMZYL == 0)
        return;
    report_cylinder_count(channel, kind);
    const sample_block column = matrix.column(channel);
    const QString fault = thermo ? calc_cyl_thermo(ch, column, settings_) : calc_cyl_speed(ch, column, settings_);
    if (!fault.isEmpty())
        trace_line(fault_prefix(kind) + fault);
}

void polar_evaluator::report_cylinder_count(int channel, polar_kind kind)
{
    // The count comes with the parameter set, the blocks several times a second: one line per
    // count that is too large, again only when the Evaluator sends another.
    const int32_t numzyl = channels_.at(channel).NUMZYL;
    int32_t& reported = numzyl_reported_[static_cast<size_t>(channel)];
    if (numzyl > max_cylinders && numzyl != reported)
        trace_line(fault_prefix(kind) + QStringLiteral("NUMZYL %1 outside 1..24, 24 cylinders evaluated").arg(numzyl));
    // Storing 0 for an accepted count makes a later return to the same oversize count trace again.
    // Example: 30 is traced, 30 again is silent, 8 resets, and 30 is traced once more.
    reported = numzyl > max_cylinders ? numzyl : 0;
}

void polar_evaluator::refresh_bars(int channel, polar_kind kind)
{
    const int sensor = channel + 1;
    const bool thermo = kind == polar_kind::thermosignal;
    // Only the sensor chosen for this kind's bar graph is evaluated; any other channel returns at
    // once.
    if (sensor != (thermo ? globals_.thermo_bar_sensor : globals_.bar_sensor))
        return;
    sensor_channel& ch = channels_.at(channel);
    // The bars are computed from the bar copy that evaluate_block filled for this same sensor.
    const QString fault = thermo ? calc_thermo_bars(ch, copies_.thermo_bar, settings_)
                                 : calc_speed_bars(ch, copies_.speed_bar, settings_);
    if (!fault.isEmpty()) {
        // No bar is drawn from a block that could not be evaluated; the window keeps its last.
        trace_line(fault_prefix(kind) + QStringLiteral("bar graph: ") + fault);
        return;
    }
    // The bar values are computed whether or not the window is open; only the redraw depends on
    // it.
    if (thermo ? globals_.thermo_bar_window_open : globals_.bar_window_open)
        listener_->refresh_bargraph(kind, channel);
}

} // namespace kestra
