/*
 * Checks the pure functions that turn one sensor_channel record into what the panels show.
 * make_chart_sample gives the chart's four traces and the speed legend, speed_trace_band picks the
 * divisor and legend from OVERSPEED, and apply_refresh copies the record into a panel_model.
 * chart_hold counts minute ticks while a chart is held.
 */
#include "station/panel_model.h"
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
    // Until params_loaded is set there is no speed trace and no legend, because the band depends
    // on OVERSPEED from the parameter set.
    EXPECT_FALSE(s.values[1].has_value());
    EXPECT_FALSE(s.speed_legend.has_value());
    EXPECT_EQ(*s.values[0], 42);
    EXPECT_EQ(*s.values[2], 100);
    EXPECT_DOUBLE_EQ(*s.values[3], 150.5);
    ch.params_loaded = true;
    ch.OVERSPEED = 1400;
    s = make_chart_sample(ch);
    // OVERSPEED 1400 falls in the band with divisor 20 (see the table below), so speed 1500 plots
    // as 1500 / 20 = 75.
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
    ch.speed = 712;
    panel_model m;
    // On the first refresh th_dig_val is 0, so the thermo gauge follows tsignal. The optional
    // labels stay empty because their has_ flags are false.
    apply_refresh(m, ch);
    EXPECT_EQ(m.Gauge_thermo, 40);
    EXPECT_EQ(m.digi_Thermo, 40);
    EXPECT_EQ(m.drehzahl, 712);
    EXPECT_DOUBLE_EQ(m.t_mv, 2.5);
    EXPECT_EQ(m.dig_sens, 3);
    EXPECT_EQ(m.dig_sens2_colour, 85);
    EXPECT_FALSE(m.dig_sens2_value.has_value());
    EXPECT_FALSE(m.lbl_aimplevel.has_value());
    ch.th_dig_val = 1;
    ch.has_ialarm_params = true;
    ch.dig2_value = 12;
    ch.has_ialarm_timing = true;
    ch.IALARMLEVEL = 80;
    ch.has_dc_percent = true;
    ch.DCALARMPERCENT = 5;
    apply_refresh(m, ch);
    // With th_dig_val 1 the gauge shows teff_dc (55) instead of tsignal.
    EXPECT_EQ(m.Gauge_thermo, 55);
    EXPECT_EQ(m.dig_sens2_colour, 33023);
    EXPECT_EQ(*m.dig_sens2_value, 12);
    EXPECT_EQ(*m.lbl_aimplevel, QStringLiteral(" 80% of"));
    EXPECT_EQ(*m.Lbl_dc_percent, QStringLiteral(" 5% of"));
    ch.has_ialarm_timing = false;
    apply_refresh(m, ch);
    // Clearing has_ialarm_timing leaves the label as it is; apply_refresh does not clear it.
    EXPECT_EQ(*m.lbl_aimplevel, QStringLiteral(" 80% of")) << "the label keeps its text";
}

TEST(panel_refresh, evaluator_kind_decides_plot_buttons_and_info)
{
    struct row {
        int32_t mode;
        bool plot;
        bool message;
    };
    // Each row starts from a fresh panel_model, so the row for 99 shows what an unknown kind
    // leaves on a new panel.
    for (const row r : {row{0, false, true}, row{1, true, false}, row{99, false, true}}) {
        sensor_channel ch;
        ch.evaluator_mode = r.mode;
        panel_model m;
        apply_refresh(m, ch);
        EXPECT_EQ(m.XYplot_visible, r.plot) << r.mode;
        EXPECT_EQ(m.Cmd_diagramm_visible, r.plot) << r.mode;
        EXPECT_EQ(m.Frame_message_visible, r.message) << r.mode;
    }
    sensor_channel other;
    other.evaluator_mode = 1;
    panel_model m;
    apply_refresh(m, other);
    other.evaluator_mode = 7;
    apply_refresh(m, other);
    EXPECT_TRUE(m.XYplot_visible) << "an unknown kind changes nothing";
    EXPECT_EQ(m.Lbl_dama, QStringLiteral("Data for damage localisation not available !"));
}

#include "station/chart_hold.h"

TEST(chart_hold, clicks_toggle_and_ten_ticks_release_without_resetting_on_click)
{
    chart_hold h;
    // A click toggles the hold, and each tick counts a minute while the chart is held. A release
    // by click keeps the count, so the next hold resumes at 3. After six more ticks it is 9, and
    // the next tick reaches ten, releases the hold and resets the count to 0.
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
