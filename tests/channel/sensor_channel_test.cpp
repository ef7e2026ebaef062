/*
 * Checks that the six-entry channel table and the station's per-channel arrays throw
 * std::out_of_range from at() for indexes outside 0..5. It also checks that round_to rounds exact
 * halves to the even neighbour and clamps into the target type, reporting the clamp through an
 * optional flag.
 */
#include "channel/rounding.h"
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kestra;

TEST(sensor_channel_table, accepts_0_to_5_and_rejects_everything_else)
{
    sensor_channel_table table;
    for (int i = 0; i < 6; ++i)
        table.at(i).tsignal = i + 10;
    // Entries written through at() read back through operator[]: index 5 got 5 + 10.
    EXPECT_EQ(table[5].tsignal, 15);
    for (int bad : {-1, 6, 7, 1000, -1000})
        EXPECT_THROW(table.at(bad), std::out_of_range) << bad;
    // The const overload of at() checks the range as well.
    const sensor_channel_table& ct = table;
    EXPECT_THROW(ct.at(6), std::out_of_range);
}

TEST(sensor_channel_table, globals_beside_the_table_are_checked_too)
{
    station_globals g;
    g.channel_started[2] = true;
    EXPECT_TRUE(g.channel_started.at(2));
    EXPECT_THROW(g.com_ports.at(6), std::out_of_range);
    EXPECT_THROW(g.alarm_latched.at(-1), std::out_of_range);
}

struct rounding_case {
    double in;
    int32_t out;
};

class rounding_test : public ::testing::TestWithParam<rounding_case> {};

TEST_P(rounding_test, rounds_halves_to_even)
{
    EXPECT_EQ(round_to<int32_t>(GetParam().in), GetParam().out);
}

// 3276.75 is no half and rounds up, while 12.5 and 13.5 go to the even 12 and 14.
INSTANTIATE_TEST_SUITE_P(table, rounding_test,
                         ::testing::Values(rounding_case{0.5, 0}, rounding_case{1.5, 2}, rounding_case{2.5, 2},
                                           rounding_case{-0.5, 0}, rounding_case{-1.5, -2}, rounding_case{3276.75, 3277},
                                           rounding_case{0.49, 0}, rounding_case{12.5, 12}, rounding_case{13.5, 14}));

TEST(rounding_test, clamps_into_the_target_type)
{
    bool clamped = false;
    EXPECT_EQ(round_to<int16_t>(40000.0, &clamped), 32767);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(round_to<uint8_t>(-1.0, &clamped), 0);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(round_to<int16_t>(std::nan(""), &clamped), 0);
    EXPECT_TRUE(clamped);
    // 32766.5 ties to the even 32766, which fits, so the flag set by the call before is cleared
    // again.
    EXPECT_EQ(round_to<int16_t>(32766.5, &clamped), 32766);
    EXPECT_FALSE(clamped);
}
