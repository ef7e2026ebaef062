/*
 * Checks the layout and captioning functions behind the diagrams without any widget, on a surface
 * of 350 × 185 units. It covers the circle centre and the lines of the unrolled graph, and
 * directions from sample indexes. It also covers relative and absolute curves with their limits,
 * firing marks, bar captions in both orders, engine descriptions, and bar axes chosen from
 * OVERSPEED. Finally, it checks which paths and texts compose_detail_picture emits for given scene
 * flags.
 */
#include "channel/polar_test_engine.h"
#include "ui/diagrams/bar_graph_kind.h"
#include "ui/diagrams/cylinder_captions.h"
#include "ui/diagrams/detail_geometry.h"
#include "ui/diagrams/detail_picture.h"
#include <QLineF>
#include <gtest/gtest.h>
#include <cmath>

using namespace kestra;
using kestra::test::engine;
using kestra::test::filled_block;

namespace {

// Most tests share this surface size.
const detail_size surface{350, 185};

// Distance of a point from the circle centre of the shared surface.
double radius_of(const QPointF& p) { return QLineF(circle_centre(surface), p).length(); }

// Compares both coordinates within 1e-9.
void expect_point(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

} // namespace

TEST(detail_geometry, layout_of_circle_and_unrolled_graph)
{
    // The centre's y is half the height: 185 / 2 = 92.5.
    expect_point(circle_centre(surface), {75, 92.5});
    // Mean line: Hc = (185 - 45) / 2 = 70 above the baseline at 170.
    EXPECT_EQ(baseline_y(surface), 170);
    EXPECT_EQ(mean_line_y(surface), 100);
    // The alarm line sits 5 units above the mean line.
    EXPECT_EQ(alarm_line_y(surface), 95);
    // Hc = 70.5 rounds to the even 70.
    EXPECT_EQ(mean_line_y({350, 186}), 101);
    // The 256 samples span x 165 to 345, a step of 180 / 255.
    EXPECT_EQ(unrolled_x(surface, 0), 165);
    EXPECT_NEAR(unrolled_x(surface, 255), 345, 1e-9);
    // Sample 0 at the top, clockwise, y growing downwards.
    expect_point(point_on_circle(surface, 10, sample_direction(0)), {75, 82.5});
    expect_point(point_on_circle(surface, 10, sample_direction(64)), {85, 92.5});
    expect_point(point_on_circle(surface, 10, sample_direction(128)), {75, 102.5});
    expect_point(point_on_circle(surface, 10, sample_direction(192)), {65, 92.5});
}

TEST(detail_geometry, equal_samples_lie_on_the_mean_circle_and_line)
{
    // Equal samples have no deviation, so every point lies at radius 30 and on the mean line
    // whatever the scale.
    const auto curve = relative_curve(filled_block(1234), 3.0, surface);
    ASSERT_TRUE(curve);
    for (int i = 0; i < block_samples; ++i) {
        EXPECT_NEAR(radius_of(curve->circle[static_cast<size_t>(i)]), 30, 1e-9) << i;
        EXPECT_NEAR(curve->unrolled[static_cast<size_t>(i)].y(), mean_line_y(surface), 1e-9) << i;
    }
}

TEST(detail_geometry, relative_deviations_are_limited_on_the_circle_only)
{
    // One sample 256 above the others is 255 above the mean; scale 100 / 255 makes it +100.
    struct deviation_case {
        int32_t offset;
        QPointF circle; // sample 64 points to the right
        double unrolled_y;
    };
    const deviation_case cases[] = {
        {+256, {75 + 78, 92.5}, 10},  // radius 30 + 48; above the top margin
        {-256, {75 - 50, 92.5}, 200}, // radius 30 - 80: 50 units on the opposite side
    };
    for (const deviation_case& c : cases) {
        sample_block b = filled_block(1000);
        // Only sample 64 differs; it points right of the centre, so its circle point moves only in
        // x.
        b[64] = 1000 + c.offset;
        const auto curve = relative_curve(b, 100.0 / 255, surface);
        ASSERT_TRUE(curve);
        expect_point(curve->circle[64], c.circle);
        EXPECT_NEAR(curve->unrolled[64].y(), c.unrolled_y, 1e-9);
    }
}

TEST(detail_geometry, no_relative_curve_for_a_negative_mean_or_unusable_scale)
{
    // A negative mean and a NaN scale give no curve, while a mean of exactly 0 still gives one.
    EXPECT_FALSE(relative_curve(filled_block(-1), 1, surface));
    EXPECT_FALSE(relative_curve(filled_block(100), std::nan(""), surface));
    EXPECT_TRUE(relative_curve(filled_block(0), 1, surface));
}

TEST(detail_geometry, percent_of_alarm_on_alarm_circle_and_line)
{
    struct percent_case {
        int32_t sample;
        double radius;
        double unrolled_y;
    };
    // adc_offset 479, 100 units make 100 %.
    const percent_case cases[] = {
        {579, 50, 95},        // 100 %: the alarm circle and the alarm line
        {379, 50, 95},        // 100 % below the zero counts as much
        {679, 70, 20},        // 200 %: radius limited to 70, line 150 above the baseline
        {479 + 300, 70, 10},  // 300 %: above the top margin
        {479, 0, 170},
    };
    for (const percent_case& c : cases) {
        // The arguments after the block are the offset 479 and the 100 units that make 100 %; all
        // samples are equal, so index 10 stands for any.
        const auto curve = absolute_curve(filled_block(c.sample), 479, 100, surface);
        ASSERT_TRUE(curve);
        EXPECT_NEAR(radius_of(curve->circle[10]), c.radius, 1e-9) << c.sample;
        EXPECT_NEAR(curve->unrolled[10].y(), c.unrolled_y, 1e-9) << c.sample;
    }
    // Zero units per 100 % gives no curve.
    EXPECT_FALSE(absolute_curve(filled_block(579), 479, 0, surface));
}

TEST(detail_geometry, firing_positions_one_cycle_per_turn)
{
    // A cylinder at 360 degrees: the bottom of the circle on a four-stroke engine and the middle
    // of the unrolled axis; 180 degrees of a two-stroke engine is the same place.
    for (const sensor_channel& ch : {engine(2, 4, 4, {1, 2}, {0, 360}), engine(2, 4, 2, {1, 2}, {0, 180})}) {
        const std::vector<firing_mark> marks = firing_marks(ch, surface);
        ASSERT_EQ(marks.size(), 2u);
        // Spoke ends lie 55 units from the centre, the first at the top and the second at the
        // bottom.
        expect_point(marks[0].spoke_end, {75, 92.5 - 55});
        expect_point(marks[1].spoke_end, {75, 92.5 + 55});
        EXPECT_NEAR(marks[0].axis_x, unrolled_left(surface), 1e-9);
        EXPECT_NEAR(marks[1].axis_x, unrolled_left(surface) + unrolled_width(surface) / 2, 1e-9);
    }
}

TEST(detail_geometry, banks_are_staggered_and_captioned_number_first)
{
    // Entries 101 and 201 name cylinder 1 in banks A and B; 7 has no bank and is captioned Cyl 7.
    const sensor_channel v = engine(3, 2, 2, {101, 201, 7}, {0, 90, 90});
    const std::vector<firing_mark> marks = firing_marks(v, surface);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].caption, QStringLiteral("1A"));
    EXPECT_EQ(marks[1].caption, QStringLiteral("1B"));
    EXPECT_EQ(marks[2].caption, QStringLiteral("Cyl 7"));
    // Labels are staggered by bank: A at radius 65 and B at 60, with bankless labels at 65.
    EXPECT_NEAR(radius_of(marks[0].label_at), 65, 1e-9);
    EXPECT_NEAR(radius_of(marks[1].label_at), 60, 1e-9);
    EXPECT_NEAR(radius_of(marks[2].label_at), 65, 1e-9);
}

TEST(detail_geometry, loops_stop_at_24_cylinders)
{
    // Thirty cylinders are capped at 24 marks and captions; a negative count gives none.
    sensor_channel ch = engine(30, 4, 4, {}, {});
    EXPECT_EQ(firing_marks(ch, surface).size(), 24u);
    EXPECT_EQ(bar_captions(ch, 0).size(), 24);
    ch.NUMZYL = -3;
    EXPECT_TRUE(firing_marks(ch, surface).empty());
    EXPECT_TRUE(bar_captions(ch, 1).isEmpty());
}

TEST(bar_captions, both_orders_of_in_line_and_v_engines)
{
    struct caption_case {
        const char* name;
        sensor_channel ch;
        int16_t mode;
        QStringList captions;
    };
    const caption_case cases[] = {
        {"in-line, firing order", engine(6, 4, 4, {1, 5, 3, 6, 2, 4}, {}), 1, {"1", "5", "3", "6", "2", "4"}},
        {"in-line, cylinder order", engine(6, 4, 4, {1, 5, 3, 6, 2, 4}, {}), 0, {"1", "2", "3", "4", "5", "6"}},
        {"V banks, firing order", engine(4, 2, 4, {101, 202, 102, 201}, {}), 1, {"1A", "2B", "2A", "1B"}},
        {"V banks, cylinder order", engine(4, 2, 4, {101, 202, 102, 201}, {}), 0, {"1A", "1B", "2A", "2B"}},
        {"V plain numbers, cylinder order", engine(4, 2, 4, {1, 3, 2, 4}, {}), 0, {"1", "2", "3", "4"}},
        {"V plain numbers, firing order", engine(4, 2, 4, {1, 3, 2, 4}, {}), 1, {"1", "3", "2", "4"}},
        {"entries naming no cylinder", engine(3, 2, 4, {100, 200, 150}, {}), 5, {"", "", "50A"}},
    };
    for (const caption_case& c : cases)
        EXPECT_EQ(bar_captions(c.ch, c.mode), c.captions) << c.name;
}

TEST(bar_captions, engine_descriptions)
{
    // Only 2 and 4 strokes have a description; any other value gives an empty string.
    EXPECT_EQ(stroke_description(2), QStringLiteral("2 stroke engine"));
    EXPECT_EQ(stroke_description(4), QStringLiteral("4 stroke engine"));
    EXPECT_EQ(stroke_description(3), QString());
    EXPECT_EQ(cylinder_description(engine(8, 2, 4, {}, {})), QStringLiteral("8 cylinder V - type"));
    EXPECT_EQ(cylinder_description(engine(6, 4, 4, {}, {})), QStringLiteral("6 cylinder in line"));
    // A second parameter of 2 reads as V-type and 4 as in-line; 3 has no description.
    EXPECT_EQ(cylinder_description(engine(6, 3, 4, {}, {})), QString());
}

TEST(bar_axes, speed_axis_follows_overspeed)
{
    struct axis_case {
        int32_t overspeed;
        double span;
        double tick;
    };
    // Pairs test both sides of each band: below 120 gives span 267 with ticks of 50, 120–399 gives
    // 1344/100, 400–1399 gives 2000/250, 1400–2899 gives 6650/500, and 2900 up gives 8000/500. A
    // negative overspeed falls in the lowest band.
    const axis_case cases[] = {{0, 267, 50},    {119, 267, 50},   {120, 1344, 100}, {399, 1344, 100},
                               {400, 2000, 250}, {1399, 2000, 250}, {1400, 6650, 500}, {2899, 6650, 500},
                               {2900, 8000, 500}, {-5, 267, 50}};
    for (const axis_case& c : cases) {
        const bar_axis a = absolute_axis(polar_kind::angular, c.overspeed);
        EXPECT_EQ(a.minimum, 0) << c.overspeed;
        EXPECT_EQ(a.span, c.span) << c.overspeed;
        EXPECT_EQ(a.tick, c.tick) << c.overspeed;
    }
    // For the thermosignal, this call with overspeed 3000 gives a span of 400 with ticks of 20.
    const bar_axis t = absolute_axis(polar_kind::thermosignal, 3000);
    EXPECT_EQ(t.span, 400);
    EXPECT_EQ(t.tick, 20);
    EXPECT_EQ(difference_axis().minimum, -60);
    EXPECT_EQ(difference_axis().span, 80);
}

namespace {
// Counts the picture's paths drawn in one colour.
int paths_of_colour(const detail_picture& p, int colour)
{
    return static_cast<int>(std::count_if(p.paths.begin(), p.paths.end(),
                                          [colour](const picture_path& path) { return path.colour == colour; }));
}
// True when any text item in the picture matches exactly.
bool has_text(const detail_picture& p, const QString& text)
{
    return std::any_of(p.texts.begin(), p.texts.end(), [&](const picture_text& t) { return t.text == text; });
}
} // namespace

TEST(detail_picture, curves_follow_check_boxes_and_usable_parameters)
{
    sensor_channel ch = engine(2, 4, 4, {1, 2}, {0, 360});
    detail_scene scene;
    scene.channel = &ch;
    // All flags on, both blocks present and both scales 1, so every curve and text can appear.
    scene.references = scene.engine = scene.curves = true;
    scene.thermo = filled_block(600);
    scene.angular = filled_block(586);
    scene.scale_t = scene.scale_a = 1;

    detail_picture p = compose_detail_picture(scene, surface);
    EXPECT_EQ(paths_of_colour(p, detail_red), 3); // circle, unrolled, legend stroke
    EXPECT_EQ(paths_of_colour(p, detail_yellow), 3);
    EXPECT_EQ(paths_of_colour(p, detail_blue), 3);
    EXPECT_TRUE(has_text(p, QStringLiteral("4 stroke engine 720 degrees")));
    EXPECT_TRUE(has_text(p, QStringLiteral("2 cylinder in line")));
    EXPECT_TRUE(has_text(p, QStringLiteral("Cyl 2")));
    EXPECT_TRUE(has_text(p, QStringLiteral("720 deg.")));
    EXPECT_TRUE(has_text(p, QString::fromLatin1(legend_alarm)));

    // Both changes together drop all blue and yellow paths and the absolute thermosignal legend,
    // while the three red paths stay.
    scene.show_acceleration = false;
    ch.ALARMLEVEL = 9; // no alarm level to measure percent of alarm by
    p = compose_detail_picture(scene, surface);
    EXPECT_EQ(paths_of_colour(p, detail_blue), 0);
    EXPECT_EQ(paths_of_colour(p, detail_yellow), 0);
    EXPECT_FALSE(has_text(p, QString::fromLatin1(legend_thermo_abs)));
    EXPECT_EQ(paths_of_colour(p, detail_red), 3);

    // Before the first block: the outer circle and the references, no engine and no curves.
    scene.engine = scene.curves = false;
    p = compose_detail_picture(scene, surface);
    EXPECT_EQ(paths_of_colour(p, detail_red), 0);
    EXPECT_FALSE(has_text(p, QStringLiteral("Cyl 2")));
    EXPECT_EQ(paths_of_colour(p, detail_white), 3); // mean line, its legend stroke, mean circle
}
