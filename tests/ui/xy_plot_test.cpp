/*
 * Tests for xy_plot through render_widget. A white reference circle lights its pixel and goes dark
 * when hidden. Bad traces, NaN points and zero spans are refused, and the axis picture follows
 * axis and size changes. An event filter checks that only real changes repaint, and pixel checks
 * use to_pixel as the reference.
 */
#include "support/trace_capture.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/xy_plot.h"
#include "widget_image.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <limits>

namespace kestra::ui {
namespace {

using test::near_colour;

// Replaces trace 0 with 256 points on a radius-30 circle about the origin; angles run from 0 to
// 6.283, so the loop nearly closes.
void reference_circle(xy_plot& plot)
{
    plot.clear_trace(0);
    for (int k = 0; k <= 255; ++k)
        plot.add_point(0, 30 * std::cos(k * 6.283 / 255), 30 * std::sin(k * 6.283 / 255));
}

TEST(xy_plot_test, reference_circle_in_white_and_hidden_on_request)
{
    xy_plot plot(QStringLiteral("XYplot(0)"));
    plot.set_trace(0, QStringLiteral("zero"), bgr_to_qcolor(0xFFFFFF));
    // Start -65 with span 130 covers -65 to 65, so at 140 pixels the origin maps to about (70,
    // 70).
    EXPECT_TRUE(plot.set_x_axis(-65, 130));
    EXPECT_TRUE(plot.set_y_axis(-65, 130));
    reference_circle(plot);
    ASSERT_EQ(plot.points(0).size(), 256u);
    EXPECT_EQ(plot.trace_name(0), QStringLiteral("zero"));

    plot.resize(140, 140);
    const QPoint on_circle = plot.to_pixel(QPointF(0, 30)).toPoint();
    const QPointF centre = plot.to_pixel(QPointF(0, 0));
    EXPECT_NEAR(centre.x(), 70, 1);
    EXPECT_NEAR(centre.y(), 70, 1);
    // Takes the brightest of the pixel and its neighbours above and below, so a line rounded one
    // pixel off still passes.
    auto brightest_near = [&](const QImage& image) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            best = std::max(best, image.pixelColor(on_circle.x(), on_circle.y() + dy).lightness());
        return best;
    };
    EXPECT_GT(brightest_near(test::render_widget(plot, QSize(140, 140))), 200);
    plot.set_trace_visible(0, false);
    EXPECT_LT(brightest_near(test::render_widget(plot, QSize(140, 140))), 120);
}

TEST(xy_plot_test, bad_points_and_axes_are_refused_and_a_full_trace_is_traced_once)
{
    xy_plot plot(QStringLiteral("XYplot(3)"));
    // Refusals return false and change nothing: trace 5 is out of range, NaN is no coordinate, and
    // a zero span leaves the x span at 130.
    EXPECT_FALSE(plot.add_point(5, 0, 0));
    EXPECT_FALSE(plot.add_point(1, std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_FALSE(plot.set_x_axis(-65, 0));
    EXPECT_EQ(plot.x_span(), 130.0);
    EXPECT_TRUE(plot.points(7).empty());

    // The two adds past max_points must emit one trace line between them, and clearing the trace
    // makes room again.
    kestra::test::trace_capture trace;
    for (std::size_t i = 0; i < xy_plot::max_points; ++i)
        ASSERT_TRUE(plot.add_point(1, 0, static_cast<double>(i)));
    EXPECT_FALSE(plot.add_point(1, 0, 0));
    EXPECT_FALSE(plot.add_point(1, 0, 0));
    EXPECT_EQ(trace.lines.size(), 1);
    plot.clear_trace(1);
    EXPECT_TRUE(plot.add_point(1, 0, 0));
}

// Where the brighter axis line crosses the middle row of the plot.
int vertical_axis_column(const QImage& image)
{
    // Scans 7 rows below the middle, away from the horizontal axis of a centred y axis, and skips
    // 4 pixels at each edge; the leftmost brightest pixel wins, and -1 means an all-black row.
    const int row = image.height() / 2 + 7;
    int best = -1;
    int best_lightness = 0;
    for (int x = 4; x < image.width() - 4; ++x)
        if (image.pixelColor(x, row).lightness() > best_lightness) {
            best_lightness = image.pixelColor(x, row).lightness();
            best = x;
        }
    return best;
}

TEST(xy_plot_test, grid_follows_axis_and_size_changes)
{
    xy_plot plot(QStringLiteral("XYplot(1)"));
    plot.set_x_axis(-65, 130);
    plot.set_y_axis(-65, 130);
    const QImage centred = test::render_widget(plot, QSize(104, 104));
    EXPECT_NEAR(vertical_axis_column(centred), plot.to_pixel(QPointF(0, 0)).x(), 1);

    // The origin moves to a quarter of the width: the picture of the axes must move with it.
    plot.set_x_axis(-32.5, 130);
    const QImage shifted = test::render_widget(plot, QSize(104, 104));
    EXPECT_NEAR(vertical_axis_column(shifted), plot.to_pixel(QPointF(0, 0)).x(), 1);
    // The origin moves from half to a quarter of the width: at 104 pixels, about column 26 instead
    // of 52.
    EXPECT_LT(vertical_axis_column(shifted), vertical_axis_column(centred) - 20);

    const QImage larger = test::render_widget(plot, QSize(200, 200));
    EXPECT_NEAR(vertical_axis_column(larger), plot.to_pixel(QPointF(0, 0)).x(), 1);
    // The frame of the plot area lies at the new size's border, not the old one's.
    EXPECT_FALSE(test::is_dark(larger.pixelColor(plot.to_pixel(QPointF(65, 0)).toPoint())));
}

// Counts the paints a widget gets.
class paint_counter : public QObject {
public:
    int paints = 0;
    // Returns false, so every counted paint still reaches the widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(xy_plot_test, repaints_only_for_a_change)
{
    xy_plot plot(QStringLiteral("XYplot(2)"));
    plot.resize(104, 104);
    plot.set_trace(1, QString(), bgr_to_qcolor(0x0000FF));
    plot.add_point(1, 10, 10);
    // The first paint is drained before the counter goes in, so it is never counted.
    plot.show();
    QApplication::processEvents();
    paint_counter counter;
    plot.installEventFilter(&counter);

    struct step {
        const char* what;
        std::function<void()> act;
        bool repaints;
    };
    // The first four steps restate what the plot already has, including clearing the empty trace
    // 2, and must not repaint; the last five must.
    const step steps[] = {
        {"same visibility", [&] { plot.set_trace_visible(1, true); }, false},
        {"same axes", [&] { plot.set_x_axis(-65, 130); plot.set_y_axis(-65, 130); }, false},
        {"same trace set-up", [&] { plot.set_trace(1, QString(), bgr_to_qcolor(0x0000FF)); }, false},
        {"empty trace cleared", [&] { plot.clear_trace(2); }, false},
        {"trace hidden", [&] { plot.set_trace_visible(1, false); }, true},
        {"axis moved", [&] { plot.set_y_axis(-40, 80); }, true},
        {"colour changed", [&] { plot.set_trace(1, QString(), Qt::green); }, true},
        {"point added", [&] { plot.add_point(1, 20, 20); }, true},
        {"trace cleared", [&] { plot.clear_trace(1); }, true},
    };
    for (const step& s : steps) {
        counter.paints = 0;
        s.act();
        // Paints arrive as events, so the loop is drained before the count is read.
        QApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, s.repaints) << s.what;
    }
}

} // namespace
} // namespace kestra::ui
