/*
 * Checks compute_polar_curve, which turns a 256-sample block into points around a reference circle
 * of radius 30. Each point's radius is 30 plus the sample's distance from the block mean times the
 * scale, and the samples run clockwise from the top. Thermosignal curves use trace 1 and angular
 * curves trace 2, and a block mean of zero or less yields no points.
 */
#include "channel/polar_curve.h"
#include "polar_test_engine.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace kestra;

namespace {
double radius_of(const polar_point& p) { return std::hypot(p.x, p.y); }
} // namespace

TEST(polar_curve, equal_samples_lie_on_the_reference_circle)
{
    for (polar_kind kind : {polar_kind::thermosignal, polar_kind::angular}) {
        // With equal samples every offset from the mean is 0, so every point lies on radius 30
        // whatever the scale.
        const polar_curve c = compute_polar_curve(kind, test::filled_block(479), 2.5);
        EXPECT_EQ(c.trace, kind == polar_kind::thermosignal ? 1 : 2);
        EXPECT_TRUE(c.visible);
        // Both kinds share the fixed axis that starts at -65 and spans 130.
        EXPECT_DOUBLE_EQ(c.axis_min, -65);
        EXPECT_DOUBLE_EQ(c.axis_span, 130);
        ASSERT_EQ(c.points.size(), 256u);
        for (const polar_point& p : c.points)
            EXPECT_NEAR(radius_of(p), 30, 1e-9);
        // Sample 0 at the top.
        EXPECT_NEAR(c.points[0].x, 30 * std::cos(3.1415 / 2), 1e-12);
        EXPECT_NEAR(c.points[0].y, 30 * std::sin(3.1415 / 2), 1e-12);
    }
}

TEST(polar_curve, samples_run_clockwise_with_the_panel_constants)
{
    // Mean 1000 + 10/256 = 1000.0390625 and scale 2: sample 64 (1010) has radius
    // 9.9609375 * 2 + 30 = 49.921875, the others 29.921875. Sample k points at
    // 1.57075 - k * 6.283 / 255 rad: sample 0 at 1.57075 (just right of the top), sample 64 at
    // -0.0061598 (just below three o'clock), sample 255 at -4.71225 (just left of the top).
    sample_block b = test::filled_block(1000);
    b[64] = 1010;
    const polar_curve c = compute_polar_curve(polar_kind::angular, b, 2.0);
    ASSERT_EQ(c.points.size(), 256u);
    const struct {
        int sample;
        double x, y;
    } expected[] = {{0, 0.0013862, 29.9218750}, {64, 49.9209279, -0.3075070}, {255, -0.0041586, 29.9218747}};
    for (const auto& e : expected) {
        EXPECT_NEAR(c.points[static_cast<size_t>(e.sample)].x, e.x, 1e-6) << e.sample;
        EXPECT_NEAR(c.points[static_cast<size_t>(e.sample)].y, e.y, 1e-6) << e.sample;
    }
}

TEST(polar_curve, a_block_mean_of_zero_or_less_draws_nothing)
{
    sample_block negative = test::filled_block(0);
    negative[3] = -5;
    // A mean of 0 and a mean of -5 / 256 both stop the drawing, but the curve still carries its
    // trace and stays visible.
    for (const sample_block& b : {test::filled_block(0), negative}) {
        const polar_curve c = compute_polar_curve(polar_kind::thermosignal, b, 1.0);
        EXPECT_TRUE(c.points.empty());
        EXPECT_EQ(c.trace, 1);
        EXPECT_TRUE(c.visible);
    }
}
