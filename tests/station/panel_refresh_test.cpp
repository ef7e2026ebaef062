#include "station/panel_refresh.h"
#include <gtest/gtest.h>

using namespace kestra;

TEST(panel_refresh, speed_trace_waits_for_the_parameters_and_follows_the_band)
{
    sensor_channel ch;
    ch.tsignal = 42;
    ch.speed = 1500;
    ch.tvoltage = 301;
    ch.teff_dc = 7;
    ch.teff_ac = 9;
    chart_sample s = make_chart_sample(ch);
    EXPECT_FALSE(s.values[1].has_value());
    EXPECT_FALSE(s.speed_legend.has_value());
    EXPECT_EQ(*s.values[0], 42);
    EXPECT_EQ(*s.values[2], 100);
    EXPECT_DOUBLE_EQ(*s.values[3], 150.5);
    ch.params_loaded = true;
    ch.OVERSPEED = 1400;
    s = make_chart_sample(ch);
    EXPECT_EQ(*s.values[1], 75);
    EXPECT_EQ(*s.speed_legend, QStringLiteral("RPM /20"));

    struct row {
        int32_t overspeed;
        int divisor;
        const char* legend;
    };
    for (const row r : {row{0, 1, "RPM   "}, row{119, 1, "RPM   "}, row{120, 5, "RPM /5"}, row{399, 5, "RPM /5"},
                        row{400, 10, "RPM /10"}, row{1399, 10, "RPM /10"}, row{2899, 20, "RPM /20"}, row{2900, 25, "RPM /25"}}) {
        EXPECT_EQ(speed_trace_band(r.overspeed).divisor, r.divisor) << r.overspeed;
        EXPECT_STREQ(speed_trace_band(r.overspeed).legend, r.legend) << r.overspeed;
    }
}

TEST(panel_refresh, instruments_follow_the_record)
{
    sensor_channel ch;
    ch.tsignal = 40;
    ch.teff_dc = 55;
    ch.tvoltage = 250;
    ch.ALARMLEVEL = 3;
    instrument_values v = make_instrument_values(ch);
    EXPECT_EQ(v.thermo_gauge, 40);
    EXPECT_DOUBLE_EQ(v.thermo_voltage, 2.5);
    EXPECT_EQ(v.dig2_colour, 85);
    EXPECT_FALSE(v.dig2_value.has_value());
    EXPECT_FALSE(v.impulse_level_label.has_value());
    ch.th_dig_val = 1;
    ch.has_ialarm_params = true;
    ch.dig2_value = 12;
    ch.has_ialarm_timing = true;
    ch.IALARMLEVEL = 80;
    ch.has_dc_percent = true;
    ch.DCALARMPERCENT = 5;
    v = make_instrument_values(ch);
    EXPECT_EQ(v.thermo_gauge, 55);
    EXPECT_EQ(v.dig2_colour, 33023);
    EXPECT_EQ(*v.dig2_value, 12);
    EXPECT_EQ(*v.impulse_level_label, QStringLiteral(" 80% of"));
    EXPECT_EQ(*v.dc_percent_label, QStringLiteral(" 5% of"));
}

TEST(panel_refresh, evaluator_kind_decides_plot_buttons_and_info)
{
    struct row {
        int32_t mode;
        bool known;
        bool plot;
        bool message;
    };
    for (const row r : {row{0, true, false, true}, row{1, true, true, false}, row{99, true, false, true}, row{7, false, false, false}}) {
        sensor_channel ch;
        ch.evaluator_mode = r.mode;
        const instrument_values v = make_instrument_values(ch);
        ASSERT_EQ(v.kind.has_value(), r.known) << r.mode;
        if (!r.known)
            continue;
        EXPECT_EQ(v.kind->xy_plot_visible, r.plot) << r.mode;
        EXPECT_EQ(v.kind->diagram_buttons_visible, r.plot) << r.mode;
        EXPECT_EQ(v.kind->message_frame_visible, r.message) << r.mode;
    }
    sensor_channel adv;
    adv.evaluator_mode = 0;
    EXPECT_EQ(*make_instrument_values(adv).kind->message_text,
              QStringLiteral("Advanced Evaluator detected ! Logger runs in advanced mode for this evaluator !"));
}

#include "station/chart_hold.h"

TEST(chart_hold, clicks_toggle_and_ten_ticks_release_without_resetting_on_click)
{
    chart_hold h;
    EXPECT_TRUE(h.click());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(h.tick());
    EXPECT_FALSE(h.click()) << "released by a click";
    EXPECT_EQ(h.count(), 3);
    EXPECT_TRUE(h.click());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(h.tick());
    EXPECT_FALSE(h.tick()) << "the seventh minute completes ten";
    EXPECT_FALSE(h.held());
    EXPECT_EQ(h.count(), 0);
}
