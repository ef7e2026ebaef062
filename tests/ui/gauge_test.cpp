/*
 * Tests the gauge widgets: angular_dial, its gauge_scale, and linear_gauge. Setters return false
 * on bad input and keep the earlier value, and the scale formats tick numbers and clamps values to
 * a 0..1 fraction. Two tests render a widget with render_widget and check pixel colours at points
 * computed from y_of or angle_of.
 */
#include "ui/widgets/angular_dial.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/linear_gauge.h"
#include "widget_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kestra::ui {
namespace {

using test::near_colour;
using test::render_widget;

TEST(gauge_test, speed_dial_settings_read_back_and_bad_ones_are_ignored)
{
    // The name given at construction becomes the object name.
    angular_dial dial(QStringLiteral("drehzahl(0)"));
    EXPECT_EQ(dial.objectName(), QStringLiteral("drehzahl(0)"));
    EXPECT_TRUE(dial.set_scale_maximum(3000));
    EXPECT_TRUE(dial.set_major_ticks(7));
    EXPECT_TRUE(dial.set_limit_marker(0, 1500));
    EXPECT_TRUE(dial.set_limit_marker(1, 1800));
    const std::vector<scale_section> bands{
        {1500, bgr_to_qcolor(0x00FF00)}, {1800, bgr_to_qcolor(0x00FFFF)}, {3000, bgr_to_qcolor(0x0000FF)}};
    dial.set_sections(bands);

    // A negative or NaN maximum is rejected, as are 1 major tick, limit marker index 2 and section
    // index 3 with only three sections.
    EXPECT_FALSE(dial.set_scale_maximum(-5));
    EXPECT_FALSE(dial.set_scale_maximum(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(dial.set_major_ticks(1));
    EXPECT_FALSE(dial.set_limit_marker(2, 10));
    EXPECT_FALSE(dial.set_section_colour(3, Qt::white));

    // The values set before the rejected calls remain.
    EXPECT_EQ(dial.scale_maximum(), 3000);
    EXPECT_EQ(dial.major_ticks(), 7);
    EXPECT_EQ(dial.limit_marker(0), 1500);
    EXPECT_EQ(dial.limit_marker(1), 1800);
    EXPECT_EQ(dial.sections(), bands);
    // Seven major ticks over 3000 make six steps of 500, so tick 6 reads 3000 and tick 1 reads
    // 500.
    EXPECT_EQ(dial.scale().major_tick_text(6), QStringLiteral("3000"));
    EXPECT_EQ(dial.scale().major_tick_text(1), QStringLiteral("500"));
    dial.clear_limit_marker(0);
    EXPECT_FALSE(dial.limit_marker(0).has_value());
}

TEST(gauge_test, scale_numbers_show_decimals_only_when_ticks_fall_between_whole_numbers)
{
    gauge_scale s;
    s.set_maximum(125.0);
    s.set_major_ticks(6);
    // With six ticks, 125 / 5 = 25 is whole, so no decimals are shown.
    EXPECT_EQ(s.major_tick_text(1), QStringLiteral("25"));
    s.set_major_ticks(4);
    // With four ticks, 125 / 3 = 41.67 falls between whole numbers and shows one decimal.
    EXPECT_EQ(s.major_tick_text(1), QStringLiteral("41.7"));
}

TEST(gauge_test, values_off_the_scale_pin_the_pointer_to_its_ends)
{
    gauge_scale s;
    s.set_maximum(120);
    // Values below 0 or above the maximum clamp to 0 and 1; NaN yields no fraction at all.
    EXPECT_EQ(s.fraction(-30), 0.0);
    EXPECT_EQ(s.fraction(500), 1.0);
    EXPECT_EQ(s.fraction(60), 0.5);
    EXPECT_FALSE(s.fraction(std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(gauge_test, linear_gauge_bar_rises_to_the_value_in_the_pointer_colour)
{
    linear_gauge gauge(QStringLiteral("Gauge_thermo(0)"));
    gauge.set_sections({{100.0, bgr_to_qcolor(0xC0C0C0)}, {125.0, bgr_to_qcolor(0x3778FF)}});
    gauge.set_scale_maximum(125.0);
    gauge.set_pointer_colour(bgr_to_qcolor(0x0000C6));
    gauge.set_value(80.0);
    gauge.resize(64, 170);
    const QImage image = render_widget(gauge, QSize(64, 170));
    // The bar fills the channel's middle below the value and leaves it dark above.
    const int x = 64 - 10 - 12;
    // y_of maps a value to a pixel row: 60 is below the value 80, and 100 is above it.
    const QColor below = image.pixelColor(x, static_cast<int>(gauge.y_of(60.0)));
    const QColor above = image.pixelColor(x, static_cast<int>(gauge.y_of(100.0)));
    EXPECT_GT(below.red(), 150);
    EXPECT_LT(below.green(), 80);
    EXPECT_TRUE(test::is_dark(above)) << above.name().toStdString();
}

TEST(gauge_test, dial_needle_points_at_the_value)
{
    angular_dial dial;
    dial.set_scale_maximum(1000);
    dial.set_pointer_colour(QColor(255, 255, 255));
    dial.set_value(250);
    const QImage image = render_widget(dial, QSize(160, 160));
    // r is the dial radius less 1.5 for the rim; the probe sits at half that radius.
    const double r = 160 / 2.0 - 1.5;
    auto at = [&](double fraction) {
        const double a = angular_dial::angle_of(fraction) * std::numbers::pi / 180.0;
        // Image y grows downwards, so the sine term is subtracted.
        return image.pixelColor(static_cast<int>(80 + 0.5 * r * std::cos(a)), static_cast<int>(80 - 0.5 * r * std::sin(a)));
    };
    // 250 of 1000 is fraction 0.25, so the white needle shows there and not at 0.75.
    EXPECT_TRUE(near_colour(at(0.25), Qt::white, 60)) << at(0.25).name().toStdString();
    EXPECT_FALSE(near_colour(at(0.75), Qt::white, 60));
}

} // namespace
} // namespace kestra::ui
