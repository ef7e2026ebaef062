/*
 * Tests calc_speed_bars and calc_thermo_bars, which take a sample_block of 256 values and set
 * per-cylinder bar values and deviations on the channel from the samples at each firing position.
 * speedbar_mode in station_settings picks cylinder order with 0 or firing order with 1. An empty
 * returned text means success; on a fault, the previous bars stay. The fixture uses a two-stroke
 * in-line engine, with samples 63 to 65 around the position at 64 raised to 1100 over a background
 * of 1000.
 */
#include "channel/cylinder_bars.h"
#include "polar_test_engine.h"
#include <gtest/gtest.h>

using namespace kestra;

namespace {

class cylinder_bars : public testing::Test {
protected:
    sensor_channel ch = test::two_stroke_in_line(); // firing 1 3 4 2 at indexes 0 64 128 191
    station_settings settings;
    sample_block ticks = test::filled_block(1000);

    void SetUp() override { test::fill_samples(ticks, 63, 65, 1100); } // the position at 64 is slow
};

TEST_F(cylinder_bars, cylinder_order_puts_the_slow_cylinder_3_on_bar_3)
{
    settings.speedbar_mode = 0;
    ASSERT_TRUE(calc_speed_bars(ch, ticks, settings).isEmpty());
    // Cylinder 3 fires second, at index 64, so in cylinder order its slow value goes on bar index
    // 2, with 586 on the others.
    EXPECT_EQ(ch.speed_bar_values[2], 533);
    EXPECT_EQ(ch.speed_bar_values[1], 586);
    EXPECT_DOUBLE_EQ(ch.speed_bar_dev[2], (53267 - 58535) / 100.0);
    EXPECT_EQ(ch.cyl_speed[2], 0); // the gateway's values are not the bar graph's
}

TEST_F(cylinder_bars, firing_order_puts_it_on_bar_2)
{
    // In firing order, the slow second position goes on bar index 1.
    settings.speedbar_mode = 1;
    ASSERT_TRUE(calc_speed_bars(ch, ticks, settings).isEmpty());
    EXPECT_EQ(ch.speed_bar_values[1], 533);
    EXPECT_EQ(ch.speed_bar_values[2], 586);
}

TEST_F(cylinder_bars, v_engine_bars_in_both_orders)
{
    // Firing B1 A1 B2 A2 at 0 45 180 225 degrees: positions at 0 32 128 159.
    ch = test::engine(4, 2, 2, {201, 101, 202, 102}, {0, 45, 135, 45});
    ticks = test::filled_block(1000);
    test::fill_samples(ticks, 31, 33, 1100); // position 1 = A1 = cylinder number 1
    settings.speedbar_mode = 1;
    ASSERT_TRUE(calc_speed_bars(ch, ticks, settings).isEmpty());
    EXPECT_EQ(ch.speed_bar_values[1], 533);
    settings.speedbar_mode = 0; // A1 B1 A2 B2 on bars 1 2 3 4
    ASSERT_TRUE(calc_speed_bars(ch, ticks, settings).isEmpty());
    // In cylinder order, A1 comes first, so the slow value is on bar index 0 and B1 moves to index
    // 1.
    EXPECT_EQ(ch.speed_bar_values[0], 533);
    EXPECT_EQ(ch.speed_bar_values[1], 586);
}

// Only 50 ticks at the position would give a very high speed; the bar stops at 4000.
TEST_F(cylinder_bars, the_speed_bar_clips_at_4000_with_k_0)
{
    ticks = test::filled_block(1000);
    test::fill_samples(ticks, 63, 65, 50);
    settings.speedbar_mode = 1;
    ASSERT_TRUE(calc_speed_bars(ch, ticks, settings).isEmpty());
    EXPECT_EQ(ch.speed_bar_values[1], 4000);
    // Mean (253 * 1000 + 150) / 256 -> 989 ticks -> K = 59245.
    EXPECT_DOUBLE_EQ(ch.speed_bar_dev[1], -592.45);
}

TEST_F(cylinder_bars, the_thermosignal_bar_takes_absolute_percentages)
{
    sample_block thermo = test::filled_block(479);
    // Samples 63 to 65 are 229 against a background of 479.
    test::fill_samples(thermo, 63, 65, 229); // -250 %
    settings.speedbar_mode = 1;
    ASSERT_TRUE(calc_thermo_bars(ch, thermo, settings).isEmpty());
    EXPECT_EQ(ch.thermo_bar_values[1], 200);
    // Its deviation is 250 minus the block mean, which is 750 / 256 truncated to 3; the other
    // positions read 0 with a deviation of -3.
    EXPECT_DOUBLE_EQ(ch.thermo_bar_dev[1], 250 - 3); // mean 750 / 256 -> 3
    EXPECT_EQ(ch.thermo_bar_values[0], 0);
    EXPECT_DOUBLE_EQ(ch.thermo_bar_dev[0], -3);
}

// The fill values 77 and 66 mark the old bars. A thermo call on the tick block with ALARMLEVEL 9
// and a speed call on a block of zeros both return fault text, and neither changes the bars.
TEST_F(cylinder_bars, a_fault_keeps_the_previous_bars)
{
    ch.speed_bar_values.fill(77);
    ch.thermo_bar_values.fill(66);
    ch.ALARMLEVEL = 9;
    EXPECT_FALSE(calc_thermo_bars(ch, ticks, settings).isEmpty());
    EXPECT_FALSE(calc_speed_bars(ch, test::filled_block(0), settings).isEmpty());
    EXPECT_EQ(ch.speed_bar_values[0], 77);
    EXPECT_EQ(ch.thermo_bar_values[0], 66);
}

} // namespace
