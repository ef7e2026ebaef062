/*
 * Tests trend_chart by feeding it timed samples for six traces and then rendering it to images,
 * where they count pixels of a trace's colour along the row that a value maps to. The fixture sets
 * up a 635 × 200 chart in UTC with six named, coloured traces. With the default span of 1/720 day
 * (two minutes), 1200 samples 100 ms apart fill the plot. Further tests cover hold, the
 * presentation values written to the log header, refused set-up values, clicks and the elided
 * chart title.
 */
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/chart_title.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/instrument_style.h"
#include "widget_image.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace kestra::ui {
namespace {

using test::near_colour;

// NaN marks a missing value, which the chart leaves undrawn.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const QSize chart_size(635, 200);

class trend_chart_test : public ::testing::Test {
protected:
    trend_chart_test() : chart(QStringLiteral("chart(0)"))
    {
        chart.set_time_zone(QTimeZone::utc());
        chart.resize(chart_size);
        // Colours are given as BGR integers, so 0x0000FF draws trace 0 red and 0xFF0000 draws
        // trace 1 blue; the pixel counts below check for exactly these colours.
        const std::pair<const char*, int> traces[] = {{"Tsig %DCA", 0x0000FF}, {"RPM /10", 0xFF0000},
                                                      {"TAlm 100%", 0x0080FF}, {"TmV x50", 0x00C000},
                                                      {"Teff %DCA", 0xC000C0}, {"Teff %ACA", 0xFFFFFF}};
        for (int k = 0; k < 6; ++k)
            chart.set_trace(k, QString::fromLatin1(traces[k].first), bgr_to_qcolor(traces[k].second));
    }

    // Trace 0 at `value`, the others off the axis, one sample every 100 ms from t0.
    void run(int samples, double value, std::int64_t from = 0)
    {
        for (int i = 0; i < samples; ++i)
            chart.append_sample(t0 + from + i * 100, {value, nan, nan, nan, nan, nan});
    }

    // Maps a value on the default 0..150 axis to an image row, with 150 at the plot's top and 0 at
    // its bottom. For a plot 101 rows high, 75 gives top + (75 / 150 × 100 + 0.5), truncated to
    // top + 50.
    int row_of(double value) const
    {
        const QRect plot = chart.plot_area();
        return plot.top() + static_cast<int>((150.0 - value) / 150.0 * (plot.height() - 1) + 0.5);
    }

    // How many pixels of a row in the plot area are near a colour.
    int count_in_row(const QImage& image, int row, const QColor& colour) const
    {
        // plot_area() reflects the chart's current size, so the counted span follows the last
        // resize.
        const QRect plot = chart.plot_area();
        int n = 0;
        for (int x = plot.left(); x <= plot.right(); ++x)
            n += near_colour(image.pixelColor(x, row), colour, 30) ? 1 : 0;
        return n;
    }

    // Noon UTC on 25 June 2019. Fixed times together with the UTC zone keep the images the same on
    // any machine.
    const std::int64_t t0 = QDateTime(QDate(2019, 6, 25), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    trend_chart chart;
};

TEST_F(trend_chart_test, hiding_a_trace_hides_its_legend_entry_and_its_line)
{
    run(1200, 75.0);
    // More than 400 red pixels in one row means the line spans most of the plot's width.
    EXPECT_GT(count_in_row(test::render_widget(chart, chart_size), row_of(75.0), Qt::red), 400);
    chart.set_trace_visible(0, false);
    EXPECT_FALSE(chart.trace_visible(0));
    EXPECT_EQ(chart.legend_entries(), (QStringList{"RPM /10", "TAlm 100%", "TmV x50", "Teff %DCA", "Teff %ACA"}));
    EXPECT_EQ(count_in_row(test::render_widget(chart, chart_size), row_of(75.0), Qt::red), 0);
    chart.set_trace_visible(0, true);
    // A trace shown again takes back its first place in the legend.
    EXPECT_EQ(chart.legend_entries().front(), QStringLiteral("Tsig %DCA"));
}

TEST_F(trend_chart_test, a_legend_name_changed_at_run_time_is_drawn)
{
    // The speed trace's divisor follows the engine's speed range while the chart runs.
    run(100, 75.0);
    const QImage before = test::render_widget(chart, chart_size);
    const QRect plot = chart.plot_area();
    // The legend stands right of the plot, one row per trace from its top.
    const auto legend_row = [&](int k) { return QRect(plot.right() + 1, plot.top() + 2 + k * 14, chart_size.width() - plot.right() - 1, 14); };
    // The new name has the same length as the old one, so the plot keeps its size and only legend
    // row 1 may differ.
    chart.set_trace_name(1, QStringLiteral("RPM /20"));
    const QImage after = test::render_widget(chart, chart_size);
    ASSERT_EQ(chart.plot_area(), plot) << "a name of the same length keeps the layout";
    EXPECT_FALSE(before.copy(legend_row(1)) == after.copy(legend_row(1))) << "the speed trace's entry";
    EXPECT_TRUE(before.copy(legend_row(0)) == after.copy(legend_row(0))) << "the other entries stay";
    EXPECT_TRUE(before.copy(legend_row(2)) == after.copy(legend_row(2)));
}

TEST_F(trend_chart_test, a_one_sample_spike_among_many_per_column_is_drawn)
{
    // 1200 samples over 2 minutes: about two per pixel column.
    run(600, 20.0);
    // The spike is the 601st sample at exactly 60 s. The second run starts 100 ms later, so the
    // spacing stays even and the spike has a column to itself.
    chart.append_sample(t0 + 60000, {140.0, nan, nan, nan, nan, nan});
    run(599, 20.0, 60100);
    const QImage image = test::render_widget(chart, chart_size);
    EXPECT_GE(count_in_row(image, row_of(140.0), Qt::red), 1);
    EXPECT_GE(count_in_row(image, row_of(100.0), Qt::red), 1) << "the stroke up to the spike";
}

TEST_F(trend_chart_test, the_alarm_line_stays_on_top_of_every_trace)
{
    // Speed and thermosignal run exactly on the alarm level: the line must still show.
    for (int i = 0; i < 1200; ++i)
        chart.append_sample(t0 + i * 100, {100.0, 100.0, 100.0, nan, nan, nan});
    const QImage image = test::render_widget(chart, chart_size);
    // Traces 0 to 2 all sit at 100, and trace 2 has the alarm colour 0x0080FF. More than 400
    // pixels of that colour means the alarm line is drawn over the other traces.
    EXPECT_GT(count_in_row(image, row_of(100.0), bgr_to_qcolor(0x0080FF)), 400);
}

TEST_F(trend_chart_test, white_trace_is_visible_on_the_dark_plot)
{
    for (int i = 0; i < 1200; ++i)
        chart.append_sample(t0 + i * 100, {nan, nan, nan, nan, nan, 30.0});
    const QImage image = test::render_widget(chart, chart_size);
    EXPECT_GT(count_in_row(image, row_of(30.0), Qt::white), 400);
    const QRect plot = chart.plot_area();
    // Three rows below the line for 60 nothing is drawn, so the pixel shows the plot's own
    // background.
    EXPECT_TRUE(test::is_dark(image.pixelColor(plot.center().x(), row_of(60.0) + 3)));
}

TEST_F(trend_chart_test, missing_value_leaves_a_gap_not_a_zero)
{
    for (int i = 0; i < 1200; ++i)
        chart.append_sample(t0 + i * 100, {nan, i < 600 ? nan : 50.0, nan, nan, nan, nan});
    const QImage image = test::render_widget(chart, chart_size);
    // Trace 1 is missing for the first 600 samples, so blue at 50 should cover roughly half the
    // plot's columns, between 200 and 320. None may appear at 0.
    const int blue_at_50 = count_in_row(image, row_of(50.0), Qt::blue);
    EXPECT_GT(blue_at_50, 200);
    EXPECT_LT(blue_at_50, 320);
    EXPECT_EQ(count_in_row(image, row_of(0.0), Qt::blue), 0);
}

TEST_F(trend_chart_test, scrolled_picture_equals_a_fresh_full_paint)
{
    // Paint after every few samples, so the cached plot scrolls and gets partial columns
    // completed; the result must match painting everything at once.
    for (int step = 0; step < 60; ++step) {
        for (int i = 0; i < 7; ++i) {
            const int n = step * 7 + i;
            // 420 samples 130 ms apart with varying values, while trace 4 stays missing.
            chart.append_sample(t0 + n * 130, {60.0 + (n % 23) * 2.0, 70.0 + (n % 5), 100.0, 30.0 + (n % 11),
                                               nan, 20.0 + (n % 3) * 10.0});
        }
        test::render_widget(chart, chart_size);
    }
    const QImage scrolled = test::render_widget(chart, chart_size);
    // The reference is painted in one pass into an RGB32 image cleared to black, the same format
    // as the rendered one.
    QImage fresh(chart_size, QImage::Format_RGB32);
    fresh.fill(Qt::black);
    QPainter p(&fresh);
    chart.render_chart(p, QRect(QPoint(0, 0), chart_size));
    p.end();
    EXPECT_EQ(scrolled, fresh);
}

TEST_F(trend_chart_test, at_the_screens_pixel_ratio_the_live_plot_has_the_screens_detail)
{
    // Run with QT_SCALE_FACTOR=1.5 too: a plot kept at the layout's pixels and stretched to the
    // screen's shows every third column of the screen doubled; drawn at the screen's pixels,
    // busy traces differ from one column to the next.
    const qreal ratio = chart.devicePixelRatioF();
    QImage shown;
    for (int step = 0; step < 60; ++step) {
        for (int i = 0; i < 7; ++i) {
            const int n = step * 7 + i;
            chart.append_sample(t0 + n * 130, {60.0 + (n % 23) * 2.0, 70.0 + (n % 5), 100.0, 30.0 + (n % 11), nan,
                                               20.0 + (n % 3) * 10.0});
        }
        // The image is sized in device pixels, while render() paints in layout units through the
        // image's pixel ratio.
        shown = QImage((QSizeF(chart_size) * ratio).toSize(), QImage::Format_RGB32);
        shown.setDevicePixelRatio(ratio);
        shown.fill(Qt::black);
        chart.render(&shown);
    }
    // The samples fill the right 45 % of the plot; its last third is looked at.
    const QRect plot = chart.plot_area();
    // Column bounds are taken in device pixels; stopping 2 before the right edge keeps x + 1
    // inside the plot.
    const int from = static_cast<int>((plot.left() + plot.width() * 2 / 3) * ratio);
    const int to = static_cast<int>(plot.right() * ratio) - 2;
    int doubled = 0;
    for (int x = from; x < to; ++x) {
        bool same = true;
        // A column counts as doubled when every pixel down the plot equals the one to its right.
        // Fewer than one in twenty such columns is allowed.
        for (int y = static_cast<int>(plot.top() * ratio); same && y < static_cast<int>(plot.bottom() * ratio); ++y)
            same = shown.pixel(x, y) == shown.pixel(x + 1, y);
        doubled += same ? 1 : 0;
    }
    EXPECT_LT(doubled, (to - from) / 20) << doubled << " of " << to - from << " columns doubled at pixel ratio " << ratio;
}

TEST_F(trend_chart_test, hold_stops_scrolling_and_release_catches_up)
{
    run(1200, 50.0);
    const double before = chart.presentation().XAXISMIN;
    QSignalSpy clicks(&chart, &trend_chart::clicked);
    // A click only emits clicked; hold changes only through set_hold.
    QTest::mouseClick(&chart, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1) << "the owner decides about hold";
    chart.set_hold(true);
    run(600, 50.0, 120000);
    EXPECT_EQ(chart.presentation().XAXISMIN, before);
    // 1200 samples plus 600 made while held.
    EXPECT_EQ(chart.history().size(), 1800u) << "held samples are still recorded";
    chart.set_hold(false);
    // XAXISMIN counts days, so the 60 s of samples added during the hold move it on by 60 / 86400,
    // within one second.
    EXPECT_NEAR(chart.presentation().XAXISMIN - before, 60.0 / 86400.0, 1.0 / 86400.0);
}

TEST_F(trend_chart_test, a_chart_held_before_any_sample_freezes_at_its_first_one)
{
    chart.set_hold(true);
    // With no sample yet, the axis start stays 0 even while held.
    EXPECT_EQ(chart.presentation().XAXISMIN, 0.0);
    run(1, 50.0);
    const double frozen = chart.presentation().XAXISMIN;
    // The first sample places the axis in days of the chart's calendar, well above 43000 for a
    // 2019 date. Later samples leave it where it is.
    EXPECT_GT(frozen, 43000.0);
    run(1200, 50.0, 100);
    EXPECT_EQ(chart.presentation().XAXISMIN, frozen);
    chart.clear();
    EXPECT_TRUE(chart.hold()) << "hold is the owner's state";
}

TEST_F(trend_chart_test, presentation_values_for_the_log_header)
{
    chart.set_y_range(0, 150);
    EXPECT_EQ(chart.presentation().XAXISMIN, 0.0) << "start 0 until the first sample";
    chart.set_time_span_days(1.0);
    run(10, 50.0);
    const chart_presentation s = chart.presentation();
    EXPECT_EQ(s.XAXISDATETIMEFORMAT, QStringLiteral("d/m hh:nn:ss"));
    EXPECT_DOUBLE_EQ(s.XAXISSPAN, 1.0);
    // 25 June 2019 is day 43641 of the chart's calendar; the day span ends at 12:00.
    EXPECT_NEAR(s.XAXISMIN, 43640.5, 1.0 / 400);
    EXPECT_EQ(s.YAXISMIN, 0.0);
    EXPECT_EQ(s.YAXISSPAN, 150.0);
    // The default 0..150 axis has 7 ticks.
    EXPECT_EQ(s.YAXISTICKS, 7);
    EXPECT_GT(s.XAXISTICKS, 0);
    EXPECT_EQ(bgr_to_qcolor(s.GRIDBACKGROUNDCOLOR), instrument_style::plot_background);
}

TEST_F(trend_chart_test, bad_set_up_values_are_refused)
{
    // A reversed range and a zero or NaN span are refused with false, and the earlier values stay:
    // y_max remains 150 and the span remains two minutes.
    EXPECT_FALSE(chart.set_y_range(150, 0));
    EXPECT_FALSE(chart.set_time_span_days(0));
    EXPECT_FALSE(chart.set_time_span_days(nan));
    EXPECT_EQ(chart.y_max(), 150.0);
    EXPECT_DOUBLE_EQ(chart.time_span_days(), 1.0 / 720.0);
    // Indexes 6 and -1 lie outside the six traces and change nothing.
    chart.set_trace(6, QStringLiteral("x"), Qt::red);
    chart.set_trace_visible(-1, false);
    EXPECT_EQ(chart.trace_name(6), QString());
}

TEST_F(trend_chart_test, any_size_paints_including_one_too_small_for_the_legend)
{
    run(1200, 75.0);
    // A 1 × 1 chart and one too narrow for the legend must still paint, and the image must come
    // back at the size asked for.
    for (const QSize size : {QSize(1, 1), QSize(40, 30), QSize(1270, 325), QSize(2560, 600)}) {
        const QImage image = test::render_widget(chart, size);
        EXPECT_EQ(image.size(), size);
    }
    const QImage enlarged = test::render_widget(chart, QSize(1270, 325));
    // At 1270 wide, the line must cover more than the 400 pixels expected at the default width.
    EXPECT_GT(count_in_row(enlarged, row_of(75.0), Qt::red), 800) << "an enlarged chart fills its new width";
}

TEST_F(trend_chart_test, inactive_chart_shows_no_traces_and_no_legend)
{
    run(1200, 75.0);
    // An inactive chart keeps its samples but draws no traces and lists no legend entries.
    chart.set_active(false);
    EXPECT_TRUE(chart.legend_entries().isEmpty());
    EXPECT_EQ(count_in_row(test::render_widget(chart, chart_size), row_of(75.0), Qt::red), 0);
    // clear() empties the recorded history.
    chart.clear();
    EXPECT_TRUE(chart.history().empty());
}

TEST_F(trend_chart_test, a_double_click_is_one_click)
{
    QSignalSpy clicks(&chart, &trend_chart::clicked);
    // What a window system delivers for a double-click: press, release, double-click, release.
    const QPointF at(20, 20);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Each release reports no buttons held; press and double-click report the left button.
        QMouseEvent e(type, at, chart.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &e);
    }
    // The double-click event must not add a second clicked signal to the first press and release.
    EXPECT_EQ(clicks.size(), 1);
}

} // namespace
} // namespace kestra::ui

namespace kestra::ui {
namespace {

TEST(chart_title, the_system_number_stays_and_the_location_gives_way)
{
    // Uses the same bold scale font the chart title is drawn with.
    const QFontMetrics fm(instrument_style::scale_font(12, true));
    const QString long_title = QStringLiteral("3: Main engine starboard, cylinder bank B, turbocharger side");
    struct row {
        const char* what;
        QString title;
        int width;
        const char* starts;
        bool elided;
    };
    // A title starting with a number and ": " keeps the number. The rest is cut and ends in an
    // ellipsis (U+2026); a title without a number is simply elided.
    const row rows[] = {
        {"fits", QStringLiteral("1: Engine 1"), 400, "1: Engine 1", false},
        {"long location", long_title, 200, "3: Main", true},
        {"only the number fits", long_title, fm.horizontalAdvance(QStringLiteral("3: ")), "3:", false},
        {"two-digit number", QStringLiteral("12: ") + long_title.mid(3), 150, "12: ", true},
        {"no number", QStringLiteral("not installed but far too long for its chart"), 80, "not", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString shown = chart_title_text(r.title, fm, r.width);
        EXPECT_TRUE(shown.startsWith(QString::fromLatin1(r.starts))) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), r.elided) << shown.toStdString();
        // The shown text fits the width, except that "3:" is allowed to overflow when the width is
        // narrower than the number itself.
        EXPECT_LE(fm.horizontalAdvance(shown), std::max(r.width, fm.horizontalAdvance(QStringLiteral("3:")))) << shown.toStdString();
    }
}

} // namespace
} // namespace kestra::ui
