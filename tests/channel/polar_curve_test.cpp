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
        const polar_curve c = compute_polar_curve(kind, test::filled_block(479), 2.5);
        EXPECT_EQ(c.trace, kind == polar_kind::thermosignal ? 1 : 2);
        EXPECT_TRUE(c.visible);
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
    sample_block b = test::filled_block(1000);
    b[64] = 1010; // 10 above a mean of 1000 + 10/256
    const double mean = 1000 + 10.0 / 256;
    const polar_curve c = compute_polar_curve(polar_kind::angular, b, 2.0);
    ASSERT_EQ(c.points.size(), 256u);
    const double step = 0.024639215686274512; // 2 * 3.1415 / 255
    const double a64 = 3.1415 / 2 - 64 * step;
    const double r64 = (1010 - mean) * 2.0 + 30;
    EXPECT_NEAR(c.points[64].x, r64 * std::cos(a64), 1e-9);
    EXPECT_NEAR(c.points[64].y, r64 * std::sin(a64), 1e-9);
    EXPECT_GT(c.points[64].x, 0); // a quarter turn clockwise from the top is to the right
    // Sample 255 falls almost on the direction of sample 0, closing the curve.
    const double a255 = 3.1415 / 2 - 255 * step;
    EXPECT_NEAR(a255, -3.1415 * 1.5, 1e-12);
    EXPECT_NEAR(std::atan2(c.points[255].y, c.points[255].x), std::atan2(c.points[0].y, c.points[0].x), 1e-3);
}

TEST(polar_curve, a_block_mean_of_zero_or_less_draws_nothing)
{
    sample_block negative = test::filled_block(0);
    negative[3] = -5;
    for (const sample_block& b : {test::filled_block(0), negative}) {
        const polar_curve c = compute_polar_curve(polar_kind::thermosignal, b, 1.0);
        EXPECT_TRUE(c.points.empty());
        EXPECT_EQ(c.trace, 1);
        EXPECT_TRUE(c.visible);
    }
}
