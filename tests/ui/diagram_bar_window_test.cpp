/*
 * Tests cylinder_bar_window in its speed and thermosignal forms through the diagram_station
 * fixture. Each test loads engines with set_engine, opens a window with open_for, then pushes a
 * block through the real evaluator with angular_block or thermo_block. It then reads back the
 * drawn bar sets, visible captions, axes, titles and the station globals. The window draws only
 * while open, and only for the channel it was opened for.
 */
#include "diagram_test_station.h"
#include <QCategoryAxis>
#include <QWindow>

using namespace kestra;
using namespace kestra::test;

namespace {

// V4 four-stroke firing A1 B2 A2 B1 every 180 degrees: positions at the sample indexes 0, 64,
// 128, 191. Around each index the tick count of its position: 1000, 800, 600 and 100 ticks
// per step give 586, 732, 977 and 5859 rpm, the last one shown as 4000.
sensor_channel v_engine() { return engine(4, 2, 4, {101, 202, 102, 201}, {0, 180, 180, 180}); }

// Every sample is 1000 ticks except short runs around indexes 64, 128 and 191, so each firing
// position gets its own speed.
sample_block v_engine_ticks()
{
    sample_block b = filled_block(1000);
    fill_samples(b, 63, 65, 800);
    fill_samples(b, 127, 129, 600);
    fill_samples(b, 190, 192, 100);
    return b;
}

// Returns the chart's vertical axis on the given side, or null when there is none or it is not a
// QCategoryAxis, since qobject_cast yields null then.
QCategoryAxis* vertical_axis(QChart* chart, Qt::Alignment side)
{
    for (QAbstractAxis* a : chart->axes(Qt::Vertical))
        if (a->alignment() == side)
            return qobject_cast<QCategoryAxis*>(a);
    return nullptr;
}

// Builds a QList<qreal> from a brace list, so expectations compare directly with drawn_bars.
QList<qreal> as_reals(std::initializer_list<qreal> v) { return QList<qreal>(v); }

// Copies the first n entries of a per-cylinder array as qreal; n must not exceed max_cylinders.
template <typename T>
QList<qreal> first_entries(const std::array<T, max_cylinders>& a, int n)
{
    QList<qreal> out;
    for (int i = 0; i < n; ++i)
        out << static_cast<qreal>(a[static_cast<size_t>(i)]);
    return out;
}

} // namespace

struct bar_window_fixture : diagram_station {};

TEST_F(bar_window_fixture, speed_bars_of_a_v_engine_in_both_orders)
{
    struct order_case {
        int16_t speedbar_mode;
        QList<qreal> speeds;
        QStringList captions;
    };
    // Mode 1 lists bars in firing order 101, 202, 102, 201; mode 0 lists them by cylinder, bank A
    // before B. For example, 1B is entry 201 at index 191, so it shows 4000 in second place.
    const order_case cases[] = {
        {1, as_reals({586, 732, 977, 4000}), {"1A", "2B", "2A", "1B"}},
        {0, as_reals({586, 4000, 977, 732}), {"1A", "1B", "2A", "2B"}},
    };
    set_engine(0, v_engine());
    ASSERT_EQ(speed.open_for(0), diagram_open_result::opened);
    for (const order_case& c : cases) {
        // The mode changes between blocks while the window stays open, so the order is taken when
        // each block is evaluated.
        settings.speedbar_mode = c.speedbar_mode;
        angular_block(0, v_engine_ticks());
        const sensor_channel& ch = channels.at(0);
        // Series 0 holds the absolute speeds, which must also match the channel's stored
        // speed_bar_values.
        EXPECT_EQ(drawn_bars(speed, 0), c.speeds) << c.speedbar_mode;
        EXPECT_EQ(first_entries(ch.speed_bar_values, 4), c.speeds);
        // Series 1 draws the deviations the channel stores in speed_bar_dev.
        EXPECT_EQ(drawn_bars(speed, 1), first_entries(ch.speed_bar_dev, 4));
        EXPECT_EQ(shown_captions(speed), c.captions);
    }
    EXPECT_EQ(speed.findChild<QLabel*>(QStringLiteral("Lbl_stroke"))->text(), QStringLiteral("4 stroke engine"));
    EXPECT_EQ(speed.findChild<QLabel*>(QStringLiteral("Lbl_cylinders"))->text(),
              QStringLiteral("4 cylinder V - type"));
}

TEST_F(bar_window_fixture, thermosignal_bars_are_absolute_and_clipped_at_200_percent)
{
    // Cylinders 1..4 at the indexes 0, 191, 64, 128; 100 units above adc_offset are 100 %.
    set_engine(0, two_stroke_in_line());
    // 579 is 100 units above the offset, so 100 % for every sample outside the two changed runs.
    sample_block b = filled_block(579);
    fill_samples(b, 63, 65, 729);  // cylinder 3: 250 %
    fill_samples(b, 190, 192, 379); // cylinder 2: -100 %, shown as 100
    ASSERT_EQ(thermo.open_for(0), diagram_open_result::opened);
    thermo_block(0, b);
    // Mean of the absolute percentages: (253 * 100 + 3 * 250) / 256 = 101.76, rounded 102; the
    // deviation of cylinder 3 comes from its real 250 %.
    EXPECT_EQ(drawn_bars(thermo, 0), as_reals({100, 100, 200, 100}));
    // Each deviation is measured from the rounded mean 102: 100 − 102 = −2 and 250 − 102 = 148.
    EXPECT_EQ(drawn_bars(thermo, 1), as_reals({-2, -2, 148, -2}));
    EXPECT_EQ(shown_captions(thermo), QStringList({"1", "2", "3", "4"}));
    // Bars of the speed window are not touched by a thermosignal block.
    EXPECT_TRUE(drawn_bars(speed, 0).isEmpty());
}

TEST_F(bar_window_fixture, axes_and_titles)
{
    sensor_channel ch = v_engine();
    // OVERSPEED 1000 lies in the band that absolute_axis maps to a span of 2000 with ticks of 250.
    ch.OVERSPEED = 1000;
    set_engine(0, ch);
    speed.open_for(0);
    angular_block(0, v_engine_ticks());
    auto* chart = speed.findChild<QChartView*>(QStringLiteral("iPlotX_angle"))->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("Cylinder speed difference diagram"));
    ASSERT_EQ(chart->axes(Qt::Vertical).size(), 2);
    auto* rpm = vertical_axis(chart, Qt::AlignLeft);
    auto* diff = vertical_axis(chart, Qt::AlignRight);
    ASSERT_TRUE(rpm && diff);
    EXPECT_EQ(rpm->max(), 2000);
    EXPECT_EQ(rpm->categoriesLabels(), QStringList({"0", "250", "500", "750", "1000", "1250", "1500", "1750", "2000"}));
    EXPECT_EQ(rpm->titleText(), QStringLiteral("RPM"));
    // The difference axis runs from −60 to +20, the span 80 from difference_axis.
    EXPECT_EQ(diff->min(), -60);
    EXPECT_EQ(diff->max(), 20);
    EXPECT_EQ(diff->categoriesLabels().first(), QStringLiteral("-60"));
    EXPECT_EQ(speed.windowTitle(), QStringLiteral("Speed difference diagram Engine 1"));

    thermo.open_for(0);
    auto* thermo_chart = thermo.findChild<QChartView*>(QStringLiteral("iPlotX_thermo"))->chart();
    EXPECT_EQ(thermo_chart->title(), QStringLiteral("Cylinder thermosignal difference diagram"));
    auto* percent = vertical_axis(thermo_chart, Qt::AlignLeft);
    EXPECT_EQ(percent->titleText(), QStringLiteral("Thermosignal in % Alarmlevel"));
    // Ticks every 20 % would crowd the labels: every second one is labelled.
    EXPECT_EQ(percent->categoriesLabels().size(), 11);
    // The thermosignal axis spans 400 in ticks of 20, giving 21 ticks and thus 11 labels.
    EXPECT_EQ(percent->max(), 400);
    EXPECT_EQ(thermo.windowTitle(), QStringLiteral("Thermosignal difference diagram Engine 1"));
}

// Both windows keep their own sensor number and open flag in the station globals, set on open and
// cleared on close.
TEST_F(bar_window_fixture, globals_follow_open_and_close)
{
    set_engine(1, v_engine());
    struct window_case {
        // Pointers to members pick the globals that belong to each window, so one loop checks
        // both.
        cylinder_bar_window& window;
        int16_t station_globals::*sensor;
        bool station_globals::*open;
    };
    for (const window_case& w : {window_case{speed, &station_globals::bar_sensor, &station_globals::bar_window_open},
                                 window_case{thermo, &station_globals::thermo_bar_sensor,
                                             &station_globals::thermo_bar_window_open}}) {
        ASSERT_EQ(w.window.open_for(1), diagram_open_result::opened);
        // Opening for channel 1 records 2: the globals hold one-based sensor numbers.
        EXPECT_EQ(globals.*w.sensor, 2);
        EXPECT_TRUE(globals.*w.open);
        EXPECT_TRUE(w.window.isVisible());
        EXPECT_FALSE(w.window.isModal());
        w.window.close();
        EXPECT_EQ(globals.*w.sensor, 0);
        EXPECT_FALSE(globals.*w.open);
    }
}

TEST_F(bar_window_fixture, refused_openings_change_nothing)
{
    // Slot 0 has no parameter frame yet; slot 2 has no sensor system (sensor_count 2).
    channels.at(0).location = QStringLiteral("Engine 1");
    EXPECT_EQ(speed.open_for(0), diagram_open_result::parameters_not_loaded);
    EXPECT_EQ(thermo.open_for(2), diagram_open_result::not_installed);
    // A negative channel is refused as not installed.
    EXPECT_EQ(speed.open_for(-1), diagram_open_result::not_installed);
    EXPECT_EQ(globals.bar_sensor, 0);
    EXPECT_EQ(globals.thermo_bar_sensor, 0);
    EXPECT_FALSE(speed.isVisible());
    EXPECT_FALSE(thermo.isVisible());
}

TEST_F(bar_window_fixture, a_closed_window_or_another_system_draws_nothing)
{
    set_engine(0, v_engine());
    set_engine(1, v_engine());
    speed.open_for(1);
    // The window is open for channel 1, so a block and a refresh for channel 0 draw nothing.
    angular_block(0, v_engine_ticks());
    speed.refresh_bargraph(0);
    EXPECT_TRUE(drawn_bars(speed, 0).isEmpty());
    speed.close();
    // After close, even blocks for the channel it was opened for draw nothing and show no
    // captions.
    angular_block(1, v_engine_ticks());
    speed.refresh_bargraph(1);
    EXPECT_TRUE(drawn_bars(speed, 0).isEmpty());
    EXPECT_TRUE(shown_captions(speed).isEmpty());
}

TEST_F(bar_window_fixture, reopening_for_another_system_drops_the_old_bars)
{
    set_engine(0, v_engine());
    set_engine(1, two_stroke_in_line());
    speed.open_for(0);
    angular_block(0, v_engine_ticks());
    ASSERT_EQ(drawn_bars(speed, 0).size(), 4);
    // Reopening for the same channel keeps the bars; another channel clears them and retitles the
    // window.
    speed.open_for(0);
    EXPECT_EQ(drawn_bars(speed, 0).size(), 4);
    speed.open_for(1);
    EXPECT_TRUE(drawn_bars(speed, 0).isEmpty());
    EXPECT_EQ(globals.bar_sensor, 2);
    EXPECT_EQ(speed.windowTitle(), QStringLiteral("Speed difference diagram Engine 2"));
}

TEST_F(bar_window_fixture, location_is_shown_as_it_stands)
{
    sensor_channel ch = v_engine();
    set_engine(0, ch);
    // In a widget's window title Qt reads [*] as the modified-mark placeholder, so the native
    // window's title is checked to see the text as actually shown.
    channels.at(0).location = QStringLiteral("<b>Aft</b> [*]");
    speed.open_for(0);
    ASSERT_TRUE(speed.windowHandle());
    EXPECT_EQ(speed.windowHandle()->title(), QStringLiteral("Speed difference diagram <b>Aft</b> [*]"));
    // Every label uses plain text, so the <b> markup in the location is not rendered as rich text.
    for (QLabel* label : speed.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}
