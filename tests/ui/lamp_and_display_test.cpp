/*
 * Draws the display widgets into images and checks pixels and shown text. A round lamp has to be
 * bright in its colour when on and dark but still of the same hue when off. A seven-segment
 * display has to round, flag overflow and keep its colour while inactive, and a numeric display
 * has to draw its digits in its colour only while active. Colours go in as BGR integers through
 * bgr_to_qcolor.
 */
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/numeric_display.h"
#include "ui/widgets/round_lamp.h"
#include "ui/widgets/seven_segment_display.h"
#include "widget_image.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestra::ui {
namespace {

using test::near_colour;
using test::render_widget;

TEST(lamp_test, centre_is_lit_when_on_and_dark_when_off)
{
    round_lamp lamp(QStringLiteral("LED_Alarm(0)"));
    // BGR order puts blue in the high byte, so 0x0000FF is red, as the checks that follow expect.
    lamp.set_colour(bgr_to_qcolor(0x0000FF));
    lamp.set_on(true);
    // The centre pixel of a 24×24 render lies on the lamp face.
    const QColor on = render_widget(lamp, QSize(24, 24)).pixelColor(12, 12);
    EXPECT_GT(on.red(), 200);
    EXPECT_LT(on.green(), 80);
    EXPECT_LT(on.blue(), 80);
    lamp.set_on(false);
    EXPECT_FALSE(lamp.is_on());
    const QColor off = render_widget(lamp, QSize(24, 24)).pixelColor(12, 12);
    EXPECT_TRUE(test::is_dark(off)) << off.name().toStdString();
    // Dark, yet red still above green, so the off state dims the colour rather than turning it
    // grey.
    EXPECT_GT(off.red(), off.green()) << "an unlit red lamp still reads red";
}

TEST(seven_segment_test, shows_rounded_digits_and_flags_what_does_not_fit)
{
    // The cases depend on four places: 9999 fits, 10000 does not, and -999 takes one place for the
    // sign.
    seven_segment_display digits(QStringLiteral("dig_drehzahl(0)"), nullptr, 4);
    const struct {
        double value;
        int decimals;
        const char* shown;
    } cases[] = {{742, 0, "742"},     {2.5, 0, "2"},      {3.5, 0, "4"},   {1.25, 1, "1.2"}, {9999, 0, "9999"},
                 {10000, 0, "E"},     {-999, 0, "-999"},  {12.34, 2, "12.34"},
                 {std::numeric_limits<double>::quiet_NaN(), 0, "-"}};
    for (const auto& c : cases) {
        digits.set_decimals(c.decimals);
        digits.set_value(c.value);
        EXPECT_EQ(digits.shown_text(), QString::fromLatin1(c.shown)) << c.value;
    }
}

TEST(seven_segment_test, inactive_slot_shows_dim_segments_and_keeps_its_colour_for_later)
{
    seven_segment_display digits;
    // 33023 is 0x0080FF, which in BGR order is red 255, green 128, blue 0.
    digits.set_colour(bgr_to_qcolor(33023));
    digits.set_active(false);
    // While inactive, the drawn text colour is not even close to orange, within 60.
    EXPECT_FALSE(near_colour(digits.palette().color(QPalette::WindowText), QColor(255, 128, 0), 60));
    digits.set_active(true);
    EXPECT_EQ(digits.palette().color(QPalette::WindowText), QColor(255, 128, 0));
    // colour() keeps the set colour through the inactive spell, so reactivating brings back
    // exactly orange.
    EXPECT_EQ(digits.colour(), QColor(255, 128, 0));
}

TEST(numeric_display_test, digits_are_drawn_in_the_display_colour_with_the_unit)
{
    numeric_display display(QStringLiteral("digi_Thermo(0)"));
    display.set_unit(QStringLiteral("%"));
    display.set_colour(bgr_to_qcolor(0xFF00FF));
    display.set_value(88);
    // Counts the pixels of a fresh 110×34 render that are within 30 of the given colour.
    auto count_colour = [&](const QColor& colour) {
        const QImage image = render_widget(display, QSize(110, 34));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += near_colour(image.pixelColor(x, y), colour, 30) ? 1 : 0;
        return n;
    };
    EXPECT_GT(count_colour(QColor(255, 0, 255)), 20);
    display.set_active(false);
    // Inactive digits leave no magenta pixel at all, while value and unit stay as set.
    EXPECT_EQ(count_colour(QColor(255, 0, 255)), 0);
    EXPECT_EQ(display.unit(), QStringLiteral("%"));
    EXPECT_EQ(display.shown_text(), QStringLiteral("88"));
}

} // namespace
} // namespace kestra::ui
