/*
 * Checks the thermosignal evaluation. A sample becomes a percentage of the alarm level as (sample
 * - adc offset) * 100 / divisor, where the divisor comes from ALARMLEVEL or from DCALARMPERCENT.
 * Each cylinder's window of per-sample rounded percentages is averaged, and calc_cyl_thermo stores
 * these values, capped at 200, with their deviation from the cycle mean. Faults come back as text
 * and leave the stored values unchanged, and cylinder_thermosignals returns the values in a chosen
 * order and sign instead of writing them.
 */
#include "channel/cylinder_thermo.h"
#include "polar_test_engine.h"
#include <gtest/gtest.h>
#include <ostream>
#include <limits>

using namespace kestra;

namespace {

// The fixture is a four-cylinder channel with a block sitting at the ADC offset everywhere, so
// every percentage starts at 0.
class cylinder_thermo : public testing::Test {
protected:
    sensor_channel ch = test::two_stroke_in_line(); // cylinders at 0, 191, 64, 128; ALARMLEVEL 3
    station_settings settings;                      // adc_offset 479, zyl_speed_range 1
    sample_block block = test::filled_block(479);
};

TEST_F(cylinder_thermo, the_alarm_level_and_dc_percentage_make_100_percent)
{
    // The fixture's ALARMLEVEL 3 maps to a divisor of 100, so 100 units above the offset are 100
    // %.
    EXPECT_DOUBLE_EQ(alarm_divisor(ch).value, 100);
    const sample_block one = test::filled_block(579);
    EXPECT_EQ(percent_of_alarm(one, 479, alarm_divisor(ch).value, percent_sign::signed_value).value[0], 100);
    ch.has_dc_percent = true;
    // With has_dc_percent set, DCALARMPERCENT 50 gives (579 - 479) * 100 / 50 = 200 %.
    ch.DCALARMPERCENT = 50;
    EXPECT_EQ(percent_of_alarm(one, 479, alarm_divisor(ch).value, percent_sign::signed_value).value[0], 200);
    // Divisors for ALARMLEVEL 0 to 5; has_dc_percent is cleared first so that this table applies.
    const int32_t table[] = {999, 25, 50, 100, 225, 450};
    ch.has_dc_percent = false;
    for (int32_t code = 0; code <= 5; ++code) {
        ch.ALARMLEVEL = code;
        EXPECT_DOUBLE_EQ(alarm_divisor(ch).value, table[code]) << code;
    }
}

TEST_F(cylinder_thermo, a_block_at_adc_offset_is_0_percent_without_deviation)
{
    // Slots beyond the fixture's four cylinders are seeded to show that they are not written.
    ch.cyl_thermo_dev.fill(7);
    ASSERT_TRUE(calc_cyl_thermo(ch, block, settings).isEmpty());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(ch.cyl_thermo[c], 0);
        EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[c], 0);
    }
    EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[4], 7);
}

TEST_F(cylinder_thermo, one_hot_cylinder_stands_out_from_the_cycle_mean)
{
    test::fill_samples(block, 63, 65, 579); // cylinder 3 at 100 %
    ASSERT_TRUE(calc_cyl_thermo(ch, block, settings).isEmpty());
    EXPECT_EQ(ch.cyl_thermo[2], 100);
    EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[2], 99); // mean 300 / 256 -> 1
    EXPECT_EQ(ch.cyl_thermo[0], 0);
    EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[0], -1);
}

TEST_F(cylinder_thermo, above_200_percent_is_stored_as_200_and_deviates_from_the_real_value)
{
    // 729 - 479 = 250 units, which is 250 % with divisor 100; the stored value is capped at 200,
    // but the deviation uses 250.
    test::fill_samples(block, 63, 65, 729); // 250 %
    ASSERT_TRUE(calc_cyl_thermo(ch, block, settings).isEmpty());
    EXPECT_EQ(ch.cyl_thermo[2], 200);
    EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[2], 250 - 3); // mean 750 / 256 -> 3
}

TEST_F(cylinder_thermo, each_sample_is_rounded_before_the_window_is_averaged)
{
    ch.ALARMLEVEL = 4; // 225 units: 1 unit is 0.44 %, 3 units 1.33 %
    block[63] = 480;
    block[64] = 480;
    block[65] = 482;
    // Rounded first: 0, 0, 1 -> 0.33 -> 0. Averaging the reals would give 0.74 -> 1.
    EXPECT_DOUBLE_EQ(avg_thermo_at(percent_of_alarm(block, 479, 225, percent_sign::signed_value).value, 64, 1).value, 0);
}

TEST_F(cylinder_thermo, signed_and_absolute_percentages)
{
    test::fill_samples(block, 63, 65, 379); // -100 %
    // 379 is 100 units below the offset, so the signed value is -100.
    ASSERT_TRUE(calc_cyl_thermo(ch, block, settings).isEmpty());
    EXPECT_EQ(ch.cyl_thermo[2], -100);
    // cylinder_thermosignals returns values and deviations instead of writing the channel;
    // by_cylinder keeps cylinder order and absolute drops the sign.
    const evaluated<cylinder_values> bars = cylinder_thermosignals(
        ch, block, settings.adc_offset, settings.zyl_speed_range, cylinder_order::by_cylinder, percent_sign::absolute);
    ASSERT_TRUE(bars.ok());
    EXPECT_EQ(bars.value.value[2], 100);
    // The deviation is taken on absolute values too: 100 minus the rounded mean 300 / 256 -> 1.
    EXPECT_DOUBLE_EQ(bars.value.dev[2], 99);
}

// One fault case: a name for the test, a function that spoils the channel or the block, and a text
// that the fault must contain.
struct thermo_fault {
    const char* name;
    void (*spoil)(sensor_channel&, sample_block&);
    const char* cause;
};

// Lets the test runner print a case by its name.
void PrintTo(const thermo_fault& c, std::ostream* os) { *os << c.name; }

class cylinder_thermo_faults : public testing::TestWithParam<thermo_fault> {};

TEST_P(cylinder_thermo_faults, keep_the_previous_values)
{
    sensor_channel ch = test::two_stroke_in_line();
    sample_block block = test::filled_block(579);
    ch.cyl_thermo.fill(42);
    ch.cyl_thermo_dev.fill(-1.5);
    GetParam().spoil(ch, block);
    // Default settings are used, with adc offset 479 and window 1 as in the fixture, so the fault
    // comes from the spoiled channel or block.
    const QString fault = calc_cyl_thermo(ch, block, station_settings{});
    EXPECT_TRUE(fault.contains(QString::fromLatin1(GetParam().cause))) << fault.toStdString();
    // Every slot up to max_cylinders must keep its seeded value, not only the first NUMZYL.
    for (int c = 0; c < max_cylinders; ++c) {
        EXPECT_EQ(ch.cyl_thermo[c], 42);
        EXPECT_DOUBLE_EQ(ch.cyl_thermo_dev[c], -1.5);
    }
}

// Six cases each give a named fault: ALARMLEVEL outside 0..5 on either side, a DC divisor of 0, a
// sample too large for the percentage arithmetic, no cylinders, and a firing angle past sample
// 255.
INSTANTIATE_TEST_SUITE_P(
    causes, cylinder_thermo_faults,
    testing::Values(
        thermo_fault{"alarmlevel_6", [](sensor_channel& c, sample_block&) { c.ALARMLEVEL = 6; }, "ALARMLEVEL 6"},
        thermo_fault{"alarmlevel_negative", [](sensor_channel& c, sample_block&) { c.ALARMLEVEL = -1; }, "ALARMLEVEL -1"},
        thermo_fault{"dc_percent_0",
                     [](sensor_channel& c, sample_block&) {
                         c.has_dc_percent = true;
                         c.DCALARMPERCENT = 0;
                     },
                     "Division by zero"},
        thermo_fault{"absurd_sample",
                     [](sensor_channel& c, sample_block& b) {
                         c.ALARMLEVEL = 1;
                         c.has_dc_percent = true;
                         c.DCALARMPERCENT = 1;
                         // With the smallest divisor, 1, the int32 maximum as a sample gives the
                         // Overflow fault.
                         b[200] = std::numeric_limits<int32_t>::max();
                     },
                     "Overflow"},
        thermo_fault{"no_cylinders", [](sensor_channel& c, sample_block&) { c.NUMZYL = 0; }, "NUMZYL 0"},
        thermo_fault{"angle_beyond_the_cycle", [](sensor_channel& c, sample_block&) { c.FIRINGANGLE[3] = 500; },
                     "outside 0..255"}),
    [](const testing::TestParamInfo<thermo_fault>& i) { return std::string(i.param.name); });

} // namespace
