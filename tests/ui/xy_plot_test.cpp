#include "support/trace_capture.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/xy_plot.h"
#include "widget_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestra::ui {
namespace {

using test::near_colour;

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
    EXPECT_FALSE(plot.add_point(5, 0, 0));
    EXPECT_FALSE(plot.add_point(1, std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_FALSE(plot.set_x_axis(-65, 0));
    EXPECT_EQ(plot.x_span(), 130.0);
    EXPECT_TRUE(plot.points(7).empty());

    kestra::test::trace_capture trace;
    for (std::size_t i = 0; i < xy_plot::max_points; ++i)
        ASSERT_TRUE(plot.add_point(1, 0, static_cast<double>(i)));
    EXPECT_FALSE(plot.add_point(1, 0, 0));
    EXPECT_FALSE(plot.add_point(1, 0, 0));
    EXPECT_EQ(trace.lines.size(), 1);
    plot.clear_trace(1);
    EXPECT_TRUE(plot.add_point(1, 0, 0));
}

} // namespace
} // namespace kestra::ui
