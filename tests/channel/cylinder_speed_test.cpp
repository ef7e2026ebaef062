/*
 * Checks the cylinder speed evaluation: how the timer tick is chosen from the firmware text, how a
 * tick count becomes rpm, and calc_cyl_speed. calc_cyl_speed averages each cylinder's window of
 * the 256 tick samples and stores rounded speeds in the channel, together with each speed's
 * deviation from the cycle mean. It returns an empty string on success or a fault text, and on a
 * fault the tests expect the channel's earlier values to stay.
 */
#include "channel/cylinder_speed.h"
#include "polar_test_engine.h"
#include <gtest/gtest.h>

using namespace kestra;

namespace {

// Builds settings that differ from the defaults only in the window half-width, so a cylinder at
// sample x averages samples x-w..x+w.
station_settings window_of(int16_t w)
{
    station_settings s;
    s.zyl_speed_range = w;
    return s;
}

TEST(cylinder_speed, the_timer_tick_follows_the_second_firmware_character)
{
    // Only a second character '2' selects the 0.0000004 s tick; any other second character, a
    // one-character string or an empty string falls back to 0.000000333 s.
    EXPECT_DOUBLE_EQ(evaluator_tick(QStringLiteral("V2.10")), 0.0000004);
    EXPECT_DOUBLE_EQ(evaluator_tick(QStringLiteral("12")), 0.0000004);
    EXPECT_DOUBLE_EQ(evaluator_tick(QStringLiteral("V1.10")), 0.000000333);
    EXPECT_DOUBLE_EQ(evaluator_tick(QStringLiteral("2")), 0.000000333);
    EXPECT_DOUBLE_EQ(evaluator_tick(QString()), 0.000000333);
}

TEST(cylinder_speed, a_thousand_ticks_at_2_5_mhz_is_585_9375_rpm)
{
    // rpm = 60 / (ticks * 256 * tick): 60 / (1000 * 256 * 0.0000004) = 60 / 0.1024 = 585.9375.
    EXPECT_DOUBLE_EQ(speed_of_ticks(1000, 0.0000004).value, 585.9375);
    // The half tick count 999.5 is rounded to 1000 before the division, so it gives the same speed
    // as 1000 ticks.
    EXPECT_DOUBLE_EQ(speed_of_ticks(999.5, 0.0000004).value, 60 / (1000 * 256 * 0.0000004)); // to even
    // A uniform block gives the same value through the window average at sample 0 with width 1.
    EXPECT_DOUBLE_EQ(avg_speed_at(test::filled_block(1000), 0, 0.0000004, 1).value, 585.9375);
}

TEST(cylinder_speed, a_uniform_cycle_gives_equal_speeds_and_no_deviation)
{
    sensor_channel ch = test::two_stroke_in_line();
    ch.cyl_speed_dev.fill(9);
    // The empty return marks success; 585.9375 rpm is stored rounded as 586 for each cylinder.
    EXPECT_TRUE(calc_cyl_speed(ch, test::filled_block(1000), window_of(1)).isEmpty());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(ch.cyl_speed[c], 586) << c;
        EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[c], 0) << c;
    }
    EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[4], 9); // beyond NUMZYL untouched
}

TEST(cylinder_speed, one_slow_cylinder_shows)
{
    sensor_channel ch = test::two_stroke_in_line(); // cylinder 3 at index 64
    sample_block b = test::filled_block(1000);
    test::fill_samples(b, 63, 65, 1100);
    ASSERT_TRUE(calc_cyl_speed(ch, b, window_of(1)).isEmpty());
    // The cycle mean: 1001.17 ticks -> 1001 -> 585.352 rpm -> K = 58535.
    EXPECT_EQ(ch.cyl_speed[2], 533); // 532.67 rpm
    // Deviations are in rpm: the cylinder speed and the cycle mean are each taken in hundredths of
    // an rpm and rounded (532.67 -> 53267), then subtracted and divided by 100.
    EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[2], (53267 - 58535) / 100.0);
    for (int c : {0, 1, 3}) {
        EXPECT_EQ(ch.cyl_speed[c], 586);
        EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[c], (58594 - 58535) / 100.0);
    }
}

TEST(cylinder_speed, the_window_width_decides_what_a_cylinder_sees)
{
    sensor_channel ch = test::two_stroke_in_line();
    sample_block b = test::filled_block(1000);
    b[66] = 1300; // just outside cylinder 3's window of 1, inside a window of 2
    ASSERT_TRUE(calc_cyl_speed(ch, b, window_of(1)).isEmpty());
    EXPECT_EQ(ch.cyl_speed[2], 586);
    ASSERT_TRUE(calc_cyl_speed(ch, b, window_of(2)).isEmpty());
    EXPECT_EQ(ch.cyl_speed[2], 553); // (4 * 1000 + 1300) / 5 = 1060 ticks: 552.77 rpm
}

TEST(cylinder_speed, speeds_above_4000_are_stored_as_4000_with_k_0)
{
    sensor_channel ch = test::two_stroke_in_line();
    sample_block b = test::filled_block(1000);
    test::fill_samples(b, 0, 1, 50);
    b[255] = 50; // cylinder 1 at index 0 averages 255, 0, 1: 11718.75 rpm
    ASSERT_TRUE(calc_cyl_speed(ch, b, window_of(1)).isEmpty());
    EXPECT_EQ(ch.cyl_speed[0], 4000);
    // The cycle mean: (253 * 1000 + 150) / 256 = 988.87 -> 989 ticks -> 592.45 rpm.
    const double mean_k = 59245;
    // The capped cylinder enters the deviation with K 0, so its deviation is the whole cycle mean
    // with a minus sign.
    EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[0], (0 - mean_k) / 100);
    EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[1], (58594 - mean_k) / 100);
}

TEST(cylinder_speed, speeds_up_to_4000_keep_their_own_deviation)
{
    // 176 ticks at 0.000000333 s: 3999.03 rpm, just under the limit.
    sensor_channel ch = test::two_stroke_in_line();
    // The second character '1' selects the 0.000000333 s tick: 60 / (176 * 256 * 0.000000333) =
    // 3999.03 rpm, which rounds to 3999 and is not capped.
    ch.status_fw = QStringLiteral("V1");
    ASSERT_TRUE(calc_cyl_speed(ch, test::filled_block(176), window_of(1)).isEmpty());
    EXPECT_EQ(ch.cyl_speed[0], 3999);
    EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[0], 0);
}

TEST(cylinder_speed, a_tick_count_rounding_to_0_keeps_the_previous_values)
{
    sensor_channel ch = test::two_stroke_in_line();
    ch.cyl_speed.fill(123);
    ch.cyl_speed_dev.fill(4.5);
    sample_block b = test::filled_block(1000);
    // A zero average in one window rounds the tick count to 0; the test expects every cylinder's
    // speed and deviation to stay, cylinder 1 included, so a fault leaves no partial result.
    test::fill_samples(b, 127, 129, 0); // cylinder 4's window
    const QString fault = calc_cyl_speed(ch, b, window_of(1));
    EXPECT_TRUE(fault.startsWith(QStringLiteral("Division by zero"))) << fault.toStdString();
    EXPECT_EQ(ch.cyl_speed[0], 123);
    EXPECT_DOUBLE_EQ(ch.cyl_speed_dev[3], 4.5);
    // A cycle mean rounding to 0 as well.
    sample_block sparse = test::filled_block(0);
    sparse[10] = 100; // mean 0.39
    // A fault text is returned, and the speeds seeded before stay at 123.
    EXPECT_FALSE(calc_cyl_speed(ch, sparse, window_of(1)).isEmpty());
    EXPECT_EQ(ch.cyl_speed[0], 123);
}

} // namespace
