// What makes a panel readable from a step back: captions of at least 9 points, the instruments
// of an unused slot in gray (nothing on them looks like a reading), the inhibit time with its unit.
#include "main_window_fixture.h"
#include "ui/widgets/window_fonts.h"
#include "widget_image.h"
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// Pixels of a clear colour (red needle, green band): any channel far from the others.
int coloured_pixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int hi = std::max({c.red(), c.green(), c.blue()});
            const int lo = std::min({c.red(), c.green(), c.blue()});
            n += hi - lo > 60 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(window_fonts, panel_texts_are_at_least_nine_points)
{
    for (const ui::text_role role : {ui::text_role::panel_label, ui::text_role::panel_caption}) {
        QFont small;
        small.setPointSize(6);
        EXPECT_GE(ui::role_font(small, role).pointSize(), 9) << static_cast<int>(role);
    }
}

TEST_F(window_fixture, panel_captions_use_the_nine_point_roles)
{
    for (const char* name : {"Label2(0)", "lbl_rpm(0)", "Lbl_tmv(0)", "lbl_sens(0)", "Lbl_dc_percent(0)", "Lbl_dama(0)",
                             "Lbl_inhtime(0)", "Lbl_alm1(0)", "Label4(0)"})
        EXPECT_GE(child<QWidget>(QString::fromLatin1(name))->font().pointSize(), 9) << name;
}

TEST_F(window_fixture, the_instruments_of_an_unused_slot_are_gray)
{
    window->show();
    for (const char* name : {"drehzahl", "Gauge_thermo"}) {
        QWidget* unused = child<QWidget>(QString::fromLatin1(name) + QStringLiteral("(2)"));
        QWidget* configured = child<QWidget>(QString::fromLatin1(name) + QStringLiteral("(0)"));
        EXPECT_FALSE(unused->isEnabled()) << name;
        EXPECT_GT(coloured_pixels(ui::test::render_widget(*configured, configured->size())), 20)
            << name << ": a configured slot shows its needle and bands in colour";
        EXPECT_EQ(coloured_pixels(ui::test::render_widget(*unused, unused->size())), 0) << name << " of a slot not installed";
    }
}

TEST_F(window_fixture, the_remaining_inhibit_time_carries_its_unit)
{
    child<QAction>(QStringLiteral("startstop"))->trigger();
    // Status frame: firmware, both status words, mode 1, inhibit on with 1234 s to go.
    ports[1]->receive(frame(":08" "V1.23" "8000" "0000" "0000" "01" "0001" "04D2"));
    let_queued_calls_run();
    QLabel* remaining = child<QLabel>(QStringLiteral("Lbl_inhtime(1)"));
    EXPECT_TRUE(remaining->isVisibleTo(window.get()));
    EXPECT_EQ(remaining->text(), QStringLiteral("1234 s"));
}
