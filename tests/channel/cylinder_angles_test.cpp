/*
 * Tests cylinder_sample_indexes, which turns an engine's cylinder count, firing order and firing
 * angle steps into a sample index per cylinder or per firing position, and sample_index_of_angle,
 * which maps an angle into 0 to 255. A parameterized table covers in-line and V engines in both
 * orders, rules that find no position, and a count above 24. Separate tests pin down the rounding
 * at half a cycle and the faults for an out-of-range angle and for no cylinders.
 */
#include "channel/cylinder_angles.h"
#include "polar_test_engine.h"
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace kestra;
using test::engine;

namespace {

struct angle_case {
    const char* name;
    sensor_channel ch;
    cylinder_order order;
    std::vector<int> indexes; // per cylinder (or firing position), in the order asked
};

// With this, gtest prints a failing case by its name instead of its raw bytes.
void PrintTo(const angle_case& c, std::ostream* os) { *os << c.name; }

// Only the first count entries of the index array are meaningful, so only they are copied.
std::vector<int> indexes_of(const evaluated<cylinder_indexes>& r)
{
    return {r.value.index.begin(), r.value.index.begin() + r.value.count};
}

class cylinder_angle_table : public testing::TestWithParam<angle_case> {};

TEST_P(cylinder_angle_table, gives_each_cylinder_its_sample_index)
{
    const angle_case& c = GetParam();
    const evaluated<cylinder_indexes> r = cylinder_sample_indexes(c.ch, c.order);
    ASSERT_TRUE(r.ok()) << r.fault.toStdString();
    EXPECT_EQ(indexes_of(r), c.indexes);
}

// Six in-line cylinders, four-stroke, firing 1 5 3 6 2 4 every 120 degrees: positions at
// 0 120 240 360 480 600 degrees = indexes 0 42 85 128 170 212 (42.5 and 127.5 and 212.5 to even).
const sensor_channel inline_four_stroke = engine(6, 4, 4, {1, 5, 3, 6, 2, 4}, {0, 120, 120, 120, 120, 120});
// V engine with banks, two-stroke, firing A1 B1 A2 B2 at 0 45 180 225 degrees.
const sensor_channel v_banks = engine(4, 2, 2, {101, 201, 102, 202}, {0, 45, 135, 45});
// V engine with banks listed B first: B1 A1 B2 A2.
const sensor_channel v_banks_b_first = engine(4, 2, 2, {201, 101, 202, 102}, {0, 45, 135, 45});
// V engine numbered plainly (first entry 100 or less): the entries are the position numbers.
const sensor_channel v_plain = engine(4, 2, 2, {1, 3, 4, 2}, {0, 90, 90, 90});

// In cylinder order, each cylinder takes the index of its place in the firing order. For firing 1
// 5 3 6 2 4, cylinder 2 fires fifth and gets 170, and cylinder 5 fires second and gets 42. The
// angles are steps, so 0 45 135 45 places the V engine at 0, 45, 180 and 225 degrees. Each case is
// named after its name field.
INSTANTIATE_TEST_SUITE_P(
    engines, cylinder_angle_table,
    testing::Values(
        angle_case{"in_line_four_stroke", inline_four_stroke, cylinder_order::by_cylinder, {0, 170, 85, 212, 42, 128}},
        angle_case{"in_line_four_stroke_firing_order", inline_four_stroke, cylinder_order::by_firing_position,
                   {0, 42, 85, 128, 170, 212}},
        angle_case{"in_line_two_stroke", test::two_stroke_in_line(), cylinder_order::by_cylinder, {0, 191, 64, 128}},
        angle_case{"v_banks_number_a1_b1_a2_b2", v_banks, cylinder_order::by_cylinder, {0, 32, 128, 159}},
        angle_case{"v_banks_b_first", v_banks_b_first, cylinder_order::by_cylinder, {32, 0, 159, 128}},
        angle_case{"v_banks_firing_order", v_banks, cylinder_order::by_firing_position, {0, 32, 128, 159}},
        angle_case{"v_plain_numbers", v_plain, cylinder_order::by_cylinder, {0, 191, 64, 128}},
        // An in-line rule on a V-numbered order finds no position: everything at angle 0.
        angle_case{"in_line_rule_with_bank_entries", engine(4, 4, 2, {101, 201, 102, 202}, {0, 45, 135, 45}),
                   cylinder_order::by_cylinder, {0, 0, 0, 0}},
        angle_case{"other_cylconf_evaluates_at_0", engine(4, 3, 2, {1, 3, 4, 2}, {0, 90, 90, 90}),
                   cylinder_order::by_cylinder, {0, 0, 0, 0}},
        angle_case{"numzyl_above_24_runs_24", engine(30, 3, 2, {}, {}), cylinder_order::by_cylinder,
                   std::vector<int>(24, 0)}),
    [](const testing::TestParamInfo<angle_case>& i) { return std::string(i.param.name); });

TEST(cylinder_angles, a_cylinder_at_half_cycle_lands_on_index_128_either_stroke)
{
    // A four-stroke cycle spans 720 degrees in 255 steps: 360 gives 127.5, which rounds to the
    // even 128. Two-stroke spans 360, so 180 gives the same index, and a stroke of 0 is taken as a
    // 360 degree cycle.
    EXPECT_EQ(sample_index_of_angle(360, 4).value, 128); // 127.5 to even
    EXPECT_EQ(sample_index_of_angle(180, 2).value, 128);
    EXPECT_EQ(sample_index_of_angle(720, 4).value, 255);
    EXPECT_EQ(sample_index_of_angle(360, 0).value, 255);
}

TEST(cylinder_angles, an_angle_beyond_the_cycle_is_a_fault_not_an_index)
{
    // Two-stroke angles must lie in 0 to 360, so -2, 361 and 100000 each give a fault instead of
    // an index.
    for (int64_t angle : {-2, 361, 100000}) {
        const evaluated<int> r = sample_index_of_angle(angle, 2);
        EXPECT_FALSE(r.ok()) << angle;
        EXPECT_TRUE(r.fault.contains(QStringLiteral("outside 0..255"))) << r.fault.toStdString();
    }
    const sensor_channel ch = engine(2, 4, 2, {1, 2}, {0, 400});
    // A single position beyond the cycle fails the whole evaluation rather than just that
    // cylinder.
    EXPECT_FALSE(cylinder_sample_indexes(ch, cylinder_order::by_cylinder).ok());
}

TEST(cylinder_angles, no_cylinders_is_a_fault)
{
    // Zero and negative cylinder counts both give a fault that names NUMZYL.
    for (int32_t n : {0, -3}) {
        const evaluated<cylinder_indexes> r = cylinder_sample_indexes(engine(n, 4, 2, {1}, {0}), cylinder_order::by_cylinder);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.fault.contains(QStringLiteral("NUMZYL"))) << r.fault.toStdString();
    }
}

} // namespace
