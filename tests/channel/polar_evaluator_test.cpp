/*
 * Checks polar_evaluator. For a channel's new thermosignal or angular block it sends the polar
 * curve to a listener, stores the block in a matrix for that kind, evaluates the cylinders into
 * the channel, and feeds the detail window and bar graphs that are open for that channel. Each
 * window keeps its own copy of the curves. Faults go to the trace as "error: disp <kind> ..."
 * lines, and the earlier cylinder values stay. The fixture gives three channels two-stroke
 * parameters and flat blocks, and its helpers open windows by a sensor number one above the
 * channel index.
 */
#include "channel/polar_evaluator.h"
#include "polar_test_engine.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>
#include <ostream>
#include <cmath>
#include <functional>
#include <limits>

using namespace kestra;

namespace {

// Records every call as a short text, so the order of the calls is checked too.
class recording_listener : public polar_display_listener {
public:
    // Each call is appended as text, in order, so whole call sequences can be compared.
    QStringList calls;
    // The last curve received, kept so that tests can read its points.
    polar_curve last_curve;

    void polar_curve_ready(int channel, const polar_curve& curve) override
    {
        // The point count shows whether a curve was drawn or emptied.
        calls << QStringLiteral("curve %1 trace %2 points %3").arg(channel).arg(curve.trace).arg(curve.points.size());
        last_curve = curve;
    }
    void detail_prepare(int channel) override { calls << QStringLiteral("detail prepare %1").arg(channel); }
    void detail_draw_curves(int channel, const display_copies&) override
    {
        calls << QStringLiteral("detail draw %1").arg(channel);
    }
    void refresh_bargraph(polar_kind kind, int channel) override
    {
        // The kind is printed as an integer: the expected texts use 1 for thermosignal and 2 for
        // angular blocks.
        calls << QStringLiteral("bars %1 %2").arg(static_cast<int>(kind)).arg(channel);
    }
};

class polar_evaluator_test : public testing::Test {
protected:
    sensor_channel_table channels;
    station_globals globals;
    station_settings settings;
    recording_listener listener;
    // Members are built in declaration order, so the tables the evaluator is given exist before
    // it; the tests change settings and globals after construction, and each call sees the change.
    polar_evaluator evaluator{channels, globals, settings};
    // Collects the trace lines written during a test.
    test::trace_capture trace;

    void SetUp() override
    {
        // Distinct scales for the two kinds let a test tell which one a curve used.
        settings.scale_polar_t = 1.5;
        settings.scale_polar_a = 0.5;
        globals.sensor_count = 3;
        evaluator.set_listener(&listener);
        for (int c = 0; c < 3; ++c) {
            sensor_channel& ch = channels[c];
            ch = test::two_stroke_in_line();
            // 479 equals the default ADC offset, so thermo blocks start at 0 %; 1000 ticks give
            // 586 rpm for every cylinder.
            std::fill_n(ch.thermo_curve.begin(), 256, 479);
            std::fill_n(ch.angular_curve.begin(), 256, 1000);
        }
    }

    // Sensor numbers count from 1, so sensor 1 is channel 0.
    void open_detail(int16_t sensor)
    {
        globals.polar_sensor = sensor;
        globals.polar_window_open = true;
    }
    void open_speed_bars(int16_t sensor)
    {
        globals.bar_sensor = sensor;
        globals.bar_window_open = true;
    }
    void open_thermo_bars(int16_t sensor)
    {
        globals.thermo_bar_sensor = sensor;
        globals.thermo_bar_window_open = true;
    }
};

TEST_F(polar_evaluator_test, a_thermosignal_block_draws_stores_and_evaluates)
{
    // Puts cylinder 3's window, samples 63..65, of channel 1 at 100 %.
    std::fill_n(channels[1].thermo_curve.begin() + 63, 3, 579);
    evaluator.disp_thermosignal(1);
    EXPECT_EQ(listener.calls, QStringList{QStringLiteral("curve 1 trace 1 points 256")});
    EXPECT_EQ(channels[1].cyl_thermo[2], 100);
    EXPECT_DOUBLE_EQ(channels[1].cyl_thermo_dev[2], 99);
    // The block lands in column 1, the channel index, of the thermo matrix; the angular matrix and
    // the closed detail window's copy stay 0.
    EXPECT_EQ(evaluator.thermo_matrix().at(64, 1), 579);
    EXPECT_EQ(evaluator.angular_matrix().at(64, 1), 0);
    EXPECT_EQ(evaluator.thermo_matrix().at(64, 6), 0); // the seventh column is never written
    EXPECT_EQ(evaluator.copies().detail_thermo[64], 0);
    // Other channels are not evaluated.
    EXPECT_EQ(channels[0].cyl_thermo[2], 0);
    // A clean evaluation writes no trace.
    EXPECT_TRUE(trace.lines.isEmpty()) << trace.lines.join('\n').toStdString();
}

TEST_F(polar_evaluator_test, an_angular_block_evaluates_the_speeds)
{
    evaluator.disp_angular(0);
    EXPECT_EQ(listener.calls, QStringList{QStringLiteral("curve 0 trace 2 points 256")});
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(channels[0].cyl_speed[c], 586);
        EXPECT_DOUBLE_EQ(channels[0].cyl_speed_dev[c], 0);
    }
    // The angular scale is used: equal samples on radius 30, one sample 10 above at 30 + ~5.
    channels[0].angular_curve[0] = 1010;
    evaluator.disp_angular(0);
    // The block mean is 1000 + 10/256; sample 0's offset times the angular scale 0.5, plus 30,
    // gives about 34.98, and the thermo scale 1.5 plays no part.
    const double r0 = (1010 - (1000 + 10.0 / 256)) * 0.5 + 30;
    EXPECT_NEAR(listener.last_curve.points[0].y, r0 * std::sin(3.1415 / 2), 1e-9);
}

TEST_F(polar_evaluator_test, the_detail_window_of_the_channel_is_prepared_then_drawn)
{
    // Opens the detail window on sensor 1, which is channel 0.
    open_detail(1);
    evaluator.disp_thermosignal(0);
    evaluator.disp_angular(0);
    // For each block of the detail channel the listener sees prepare, then the curve, then draw,
    // in that order.
    EXPECT_EQ(listener.calls, (QStringList{QStringLiteral("detail prepare 0"), QStringLiteral("curve 0 trace 1 points 256"),
                                           QStringLiteral("detail draw 0"), QStringLiteral("detail prepare 0"),
                                           QStringLiteral("curve 0 trace 2 points 256"), QStringLiteral("detail draw 0")}));
    // The detail copies hold that channel's latest thermo and angular blocks.
    EXPECT_EQ(evaluator.copies().detail_thermo[0], 479);
    EXPECT_EQ(evaluator.copies().detail_angular[0], 1000);
}

TEST_F(polar_evaluator_test, another_systems_blocks_leave_the_windows_alone)
{
    // All three windows show sensor 2, which is channel 1; neither channel 0 nor channel 2
    // matches, so only curves are sent and no copy is made.
    open_detail(2);
    open_speed_bars(2);
    open_thermo_bars(2);
    evaluator.disp_angular(0);
    evaluator.disp_thermosignal(2);
    EXPECT_EQ(listener.calls, (QStringList{QStringLiteral("curve 0 trace 2 points 256"),
                                           QStringLiteral("curve 2 trace 1 points 256")}));
    EXPECT_EQ(evaluator.copies().detail_angular[0], 0);
    EXPECT_EQ(evaluator.copies().speed_bar[0], 0);
    EXPECT_EQ(evaluator.copies().thermo_bar[0], 0);
}

TEST_F(polar_evaluator_test, each_window_keeps_its_own_copy)
{
    // The detail window shows system 1, the speed bar graph system 2: a block of system 2 must
    // not replace the angular curve the detail window draws.
    open_detail(1);
    open_speed_bars(2);
    // Only channel 1's angular block differs, at sample 5.
    channels[1].angular_curve[5] = 1234;
    evaluator.disp_angular(0);
    evaluator.disp_angular(1);
    // The detail copy still holds channel 0's value, although channel 1's block came later.
    EXPECT_EQ(evaluator.copies().detail_angular[5], 1000);
    EXPECT_EQ(evaluator.copies().speed_bar[5], 1234);
    // The speed bar refresh for channel 1 carries kind 2, angular.
    EXPECT_TRUE(listener.calls.contains(QStringLiteral("bars 2 1")));
}

TEST_F(polar_evaluator_test, the_bar_graphs_get_fresh_values_and_a_refresh_only_while_open)
{
    settings.speedbar_mode = 1;
    // Cylinder 3's window at 1100 ticks gives 533 rpm, as in the speed tests.
    std::fill_n(channels[0].angular_curve.begin() + 63, 3, 1100);
    // bar_sensor is set, but the window stays closed.
    globals.bar_sensor = 1;
    evaluator.disp_angular(0); // window closed: values computed, no refresh
    // The bar arrays put cylinder 3 at index 1, while cyl_speed puts it at index 2.
    EXPECT_EQ(channels[0].speed_bar_values[1], 533);
    EXPECT_FALSE(listener.calls.contains(QStringLiteral("bars 2 0")));
    open_speed_bars(1);
    open_thermo_bars(1);
    // 379 is 100 units below the offset, which is -100 %.
    std::fill_n(channels[0].thermo_curve.begin() + 63, 3, 379);
    evaluator.disp_angular(0);
    evaluator.disp_thermosignal(0);
    EXPECT_TRUE(listener.calls.contains(QStringLiteral("bars 2 0")));
    EXPECT_TRUE(listener.calls.contains(QStringLiteral("bars 1 0")));
    EXPECT_EQ(channels[0].thermo_bar_values[1], 100); // absolute
    EXPECT_EQ(channels[0].cyl_thermo[2], -100);       // signed, cylinder order
}

TEST_F(polar_evaluator_test, a_block_mean_of_zero_clears_the_trace_and_evaluates_nothing)
{
    // These seeded values are overwritten by the first evaluation, and that evaluation's matrix
    // value is kept for comparison.
    channels[0].cyl_speed.fill(321);
    evaluator.disp_angular(0);
    const int32_t stored = evaluator.angular_matrix().at(0, 0);
    channels[0].cyl_speed.fill(321);
    // A block of zeros has mean 0.
    std::fill_n(channels[0].angular_curve.begin(), 256, 0);
    listener.calls.clear();
    evaluator.disp_angular(0);
    // The listener still gets the empty curve, so the old trace is cleared.
    EXPECT_EQ(listener.calls, QStringList{QStringLiteral("curve 0 trace 2 points 0")});
    EXPECT_TRUE(listener.last_curve.visible);
    // Neither the cylinder values nor the stored matrix change, and the zero mean is not traced.
    EXPECT_EQ(channels[0].cyl_speed[0], 321);
    EXPECT_EQ(evaluator.angular_matrix().at(0, 0), stored);
    EXPECT_TRUE(trace.lines.isEmpty());
}

TEST_F(polar_evaluator_test, a_scale_too_large_to_read_draws_no_curve_but_evaluates)
{
    settings.scale_polar_t = std::numeric_limits<double>::infinity();
    std::fill_n(channels[0].thermo_curve.begin() + 63, 3, 579);
    evaluator.disp_thermosignal(0);
    EXPECT_EQ(listener.calls, QStringList{QStringLiteral("curve 0 trace 1 points 0")});
    // An infinite scale is traced and only the curve is dropped; the evaluation still stores 100 %
    // for cylinder 3.
    EXPECT_EQ(trace.lines, QStringList{QStringLiteral("error: disp thermosignal polar scale inf is not a finite number")});
    EXPECT_EQ(channels[0].cyl_thermo[2], 100);
}

TEST_F(polar_evaluator_test, numzyl_above_24_is_traced_and_24_cylinders_are_evaluated)
{
    // 30 cylinders is above the limit of 24.
    channels[0].NUMZYL = 30;
    channels[0].CYLCONF = 3;
    channels[0].cyl_speed.fill(1);
    evaluator.disp_angular(0);
    EXPECT_EQ(trace.lines, QStringList{QStringLiteral("error: disp angular NUMZYL 30 outside 1..24, 24 cylinders evaluated")});
    // The 24th slot, seeded with 1, now holds the evaluated 586 rpm.
    EXPECT_EQ(channels[0].cyl_speed[23], 586);
}

TEST_F(polar_evaluator_test, numzyl_above_24_is_traced_once_per_parameter_set_not_per_block)
{
    for (const int c : {0, 1}) {
        channels[c].NUMZYL = 30;
        channels[c].CYLCONF = 3;
    }
    // Each call sends an angular block and then a thermosignal block, three times over.
    const auto blocks = [this](int c) {
        for (int i = 0; i < 3; ++i) {
            evaluator.disp_angular(c);
            evaluator.disp_thermosignal(c);
        }
    };
    const auto line = [](const char* kind, int numzyl) {
        return QStringLiteral("error: disp %1 NUMZYL %2 outside 1..24, 24 cylinders evaluated").arg(kind).arg(numzyl);
    };
    blocks(0);
    // Channel 0 gets one line over six blocks, written for the angular block that saw the count
    // first; the thermosignal blocks add none.
    EXPECT_EQ(trace.lines, QStringList{line("angular", 30)});
    blocks(1);
    EXPECT_EQ(trace.lines, (QStringList{line("angular", 30), line("angular", 30)})) << "each system reports its own";

    // A parameter set with another count is reported again; so is a bad count after a good one.
    trace.lines.clear();
    channels[0].NUMZYL = 40;
    blocks(0);
    channels[0].NUMZYL = 6;
    blocks(0);
    channels[0].NUMZYL = 40;
    blocks(0);
    // 40 is reported, the good count 6 writes nothing, and 40 after 6 is reported again.
    EXPECT_EQ(trace.lines, (QStringList{line("angular", 40), line("angular", 40)}));
}

TEST_F(polar_evaluator_test, curves_before_the_first_parameter_set_draw_but_evaluate_nothing)
{
    sensor_channel& ch = channels[0];
    // With NUMZYL 0 the curves are still sent and nothing is evaluated, and, unlike the direct
    // calc_cyl_thermo call, no fault is traced.
    ch.NUMZYL = 0;
    ch.cyl_speed.fill(11);
    evaluator.disp_angular(0);
    evaluator.disp_thermosignal(0);
    EXPECT_TRUE(trace.lines.isEmpty()) << trace.lines.join('\n').toStdString();
    EXPECT_EQ(ch.cyl_speed[0], 11);
    EXPECT_EQ(listener.calls.size(), 2);
}

TEST_F(polar_evaluator_test, a_channel_outside_the_table_is_traced_and_ignored)
{
    // Valid indexes are 0..5; 6 and -1 are each traced with their kind, and nothing reaches the
    // listener.
    evaluator.disp_thermosignal(6);
    evaluator.disp_angular(-1);
    EXPECT_EQ(trace.lines, (QStringList{QStringLiteral("error: disp thermosignal channel index 6 outside 0..5"),
                                        QStringLiteral("error: disp angular channel index -1 outside 0..5")}));
    EXPECT_TRUE(listener.calls.isEmpty());
}

// One fault case: the kind of block to send, a spoiling function, and the start that the single
// trace line must have.
struct block_fault {
    const char* name;
    polar_kind kind;
    std::function<void(sensor_channel&)> spoil;
    const char* trace_start;
};

void PrintTo(const block_fault& c, std::ostream* os) { *os << c.name; }

// Combines the fixture with a parameter, so each case runs on the same three channels and
// listener.
class polar_evaluator_faults : public polar_evaluator_test, public testing::WithParamInterface<block_fault> {};

TEST_P(polar_evaluator_faults, are_traced_and_keep_the_previous_values)
{
    const block_fault& f = GetParam();
    sensor_channel& ch = channels[0];
    // All four per-cylinder arrays are seeded, to show that a fault of either kind writes none of
    // them.
    ch.cyl_speed.fill(11);
    ch.cyl_speed_dev.fill(1.25);
    ch.cyl_thermo.fill(22);
    ch.cyl_thermo_dev.fill(2.5);
    f.spoil(ch);
    if (f.kind == polar_kind::thermosignal)
        evaluator.disp_thermosignal(0);
    else
        evaluator.disp_angular(0);
    // Exactly one trace line per fault.
    ASSERT_EQ(trace.lines.size(), 1) << trace.lines.join('\n').toStdString();
    EXPECT_TRUE(trace.lines[0].startsWith(QString::fromLatin1(f.trace_start))) << trace.lines[0].toStdString();
    for (int c = 0; c < max_cylinders; ++c) {
        EXPECT_EQ(ch.cyl_speed[c], 11);
        EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[c], 1.25);
        EXPECT_EQ(ch.cyl_thermo[c], 22);
        EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[c], 2.5);
    }
    EXPECT_EQ(listener.calls.size(), 1); // the curve itself is still drawn
}

// Each case breaks one rule, and the trace line carries the kind followed by the fault text. The
// cases are a zero tick window, a cycle mean rounding to 0, a DC divisor of 0, ALARMLEVEL outside
// 0..5, a sample too large for the percentage arithmetic, a firing angle outside 0..255, and a
// negative cylinder count.
INSTANTIATE_TEST_SUITE_P(
    causes, polar_evaluator_faults,
    testing::Values(
        block_fault{"zero_tick_count", polar_kind::angular,
                    [](sensor_channel& c) { std::fill_n(c.angular_curve.begin() + 127, 3, 0); },
                    "error: disp angular Division by zero"},
        block_fault{"mean_tick_count_rounding_to_0", polar_kind::angular,
                    [](sensor_channel& c) {
                        // A single 100 among zeros gives a mean of 100 / 256 = 0.39 ticks, which
                        // rounds to 0.
                        std::fill_n(c.angular_curve.begin(), 256, 0);
                        c.angular_curve[10] = 100;
                    },
                    "error: disp angular Division by zero"},
        block_fault{"dc_alarm_percent_0", polar_kind::thermosignal,
                    [](sensor_channel& c) {
                        c.has_dc_percent = true;
                        c.DCALARMPERCENT = 0;
                    },
                    "error: disp thermosignal Division by zero"},
        block_fault{"alarmlevel_outside_0_5", polar_kind::thermosignal, [](sensor_channel& c) { c.ALARMLEVEL = 7; },
                    "error: disp thermosignal ALARMLEVEL 7 outside 0..5"},
        block_fault{"absurd_thermo_sample", polar_kind::thermosignal,
                    [](sensor_channel& c) {
                        c.ALARMLEVEL = 1;
                        c.has_dc_percent = true;
                        c.DCALARMPERCENT = 1;
                        // With divisor 1, this sample is too large for the percentage result.
                        c.thermo_curve[9] = 2000000000;
                    },
                    "error: disp thermosignal Overflow"},
        block_fault{"index_outside_0_255_speed", polar_kind::angular, [](sensor_channel& c) { c.FIRINGANGLE[1] = 4000; },
                    "error: disp angular sample index"},
        block_fault{"index_outside_0_255_thermo", polar_kind::thermosignal,
                    [](sensor_channel& c) { c.FIRINGANGLE[2] = -400; }, "error: disp thermosignal sample index"},
        block_fault{"negative_cylinders", polar_kind::thermosignal, [](sensor_channel& c) { c.NUMZYL = -4; },
                    "error: disp thermosignal NUMZYL -4 outside 1..24"}),
    [](const testing::TestParamInfo<block_fault>& i) { return std::string(i.param.name); });

} // namespace
