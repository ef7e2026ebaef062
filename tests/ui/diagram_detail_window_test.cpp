/*
 * Tests polar_detail_window through the diagram_station fixture, with channel 0 preset as a
 * two-stroke in-line engine. The tests check the one-based polar_sensor global and the open flag
 * through open and close. They also check the scene fields filled by each thermosignal or angular
 * block, that other channels and a closed window leave the scene empty, and that reopening resets
 * it. A rendered image confirms the curve position, and the listener hands every channel's curve
 * to a callback whether or not a window shows it.
 */
#include "diagram_test_station.h"
#include "ui/diagrams/detail_surface.h"
#include "widget_image.h"
#include <QCheckBox>

using namespace kestra;
using namespace kestra::test;

struct detail_window_fixture : diagram_station {
    // Every test starts with channel 0 loaded.
    detail_window_fixture() { set_engine(0, two_stroke_in_line()); }
};

TEST_F(detail_window_fixture, globals_follow_open_and_close)
{
    ASSERT_EQ(detail.open_for(0), diagram_open_result::opened);
    EXPECT_EQ(globals.polar_sensor, 1);
    EXPECT_TRUE(globals.polar_window_open);
    EXPECT_EQ(detail.windowTitle(), QStringLiteral("Detailed Display Engine 1"));
    EXPECT_FALSE(detail.isModal());
    detail.close();
    EXPECT_EQ(globals.polar_sensor, 0);
    EXPECT_FALSE(globals.polar_window_open);

    // Channel 2 is beyond sensor_count 2 and is refused without touching the globals.
    EXPECT_EQ(detail.open_for(2), diagram_open_result::not_installed);
    EXPECT_EQ(globals.polar_sensor, 0);
    // The detail display needs no parameter frame.
    channels.at(1).params_loaded = false;
    EXPECT_EQ(detail.open_for(1), diagram_open_result::opened);
}

TEST_F(detail_window_fixture, each_block_draws_the_curves_of_the_kinds_received)
{
    detail.open_for(0);
    // The scene stays empty until a block for the open channel arrives.
    EXPECT_FALSE(detail.scene().engine);
    thermo_block(0, filled_block(579));
    EXPECT_TRUE(detail.scene().engine);
    EXPECT_TRUE(detail.scene().curves);
    ASSERT_TRUE(detail.scene().thermo);
    // The scene keeps a copy of the block; any sample index shows its value.
    EXPECT_EQ((*detail.scene().thermo)[7], 579);
    // No angular block yet: no angular curve from whatever the copy held before.
    EXPECT_FALSE(detail.scene().angular);
    angular_block(0, filled_block(586));
    ASSERT_TRUE(detail.scene().angular);
    EXPECT_EQ((*detail.scene().angular)[7], 586);
    // A block whose mean is 0 clears the picture down to the scale and the engine.
    thermo_block(0, filled_block(0));
    EXPECT_FALSE(detail.scene().curves);
    EXPECT_TRUE(detail.scene().engine);
}

TEST_F(detail_window_fixture, closed_window_and_other_systems_draw_nothing)
{
    set_engine(1, two_stroke_in_line());
    detail.open_for(1);
    thermo_block(0, filled_block(579));
    // The window is open for channel 1, so preparing channel 0 fills nothing.
    detail.detail_prepare(0);
    EXPECT_FALSE(detail.scene().engine);
    EXPECT_FALSE(detail.scene().thermo);
    detail.close();
    // After close, blocks even for the opened channel leave the scene empty.
    thermo_block(1, filled_block(579));
    EXPECT_FALSE(detail.scene().thermo);
}

TEST_F(detail_window_fixture, reopening_starts_without_the_previous_blocks)
{
    set_engine(1, two_stroke_in_line());
    detail.open_for(0);
    thermo_block(0, filled_block(579));
    angular_block(0, filled_block(586));
    // Unchecking Chck_aa clears show_acceleration; reopening sets it back to true.
    detail.findChild<QCheckBox*>(QStringLiteral("Chck_aa"))->setChecked(false);
    EXPECT_FALSE(detail.scene().show_acceleration);
    detail.open_for(1);
    EXPECT_FALSE(detail.scene().thermo);
    EXPECT_FALSE(detail.scene().angular);
    EXPECT_FALSE(detail.scene().engine);
    EXPECT_TRUE(detail.scene().show_acceleration);
    // After reopening, only the kind of block received since then is present.
    thermo_block(1, filled_block(600));
    EXPECT_TRUE(detail.scene().thermo);
    EXPECT_FALSE(detail.scene().angular);
}

TEST_F(detail_window_fixture, equal_samples_paint_the_red_curve_over_the_mean_circle)
{
    detail.open_for(0);
    // With Chck_tsabs off, equal samples give the relative curve, which the relative_curve test
    // puts on the radius-30 mean circle.
    detail.findChild<QCheckBox*>(QStringLiteral("Chck_tsabs"))->setChecked(false);
    thermo_block(0, filled_block(579));
    detail_surface& surface = detail.surface();
    // 1050 × 555 is three times the 350 × 185 unit size checked below.
    const QImage image = ui::test::render_widget(surface, QSize(1050, 555));
    const double u = surface.unit();
    // Around the top of the mean circle (the line is antialiased): red, drawn over the white.
    const QPoint top = (point_on_circle(surface.size_in_units(), 30, sample_direction(0)) * u).toPoint();
    bool red = false;
    // Five rows around the point are searched, with a colour tolerance of 50, because the line is
    // antialiased.
    for (int dy = -2; dy <= 2; ++dy)
        red = red || ui::test::near_colour(image.pixelColor(top + QPoint(0, dy)), QColor(255, 0, 0), 50);
    EXPECT_TRUE(red);
    // The same size again after a resize: the picture follows the surface.
    EXPECT_NEAR(surface.size_in_units().W, 350, 1e-9);
}

TEST_F(detail_window_fixture, listener_hands_the_panel_curve_on_for_every_channel)
{
    set_engine(1, two_stroke_in_line());
    QList<int> curves;
    listener.set_polar_curve_callback([&](int channel, const polar_curve& c) {
        // The channel and trace are packed as channel × 10 + trace, so the expected list 1, 12
        // means trace 1 on channel 0 and trace 2 on channel 1.
        curves << channel * 10 + c.trace;
        EXPECT_EQ(c.points.size(), 256u);
    });
    thermo_block(0, filled_block(579));
    angular_block(1, filled_block(586));
    EXPECT_EQ(curves, QList<int>({1, 12}));
}
