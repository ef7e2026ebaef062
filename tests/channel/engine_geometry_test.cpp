#include "channel/engine_geometry.h"
#include <gtest/gtest.h>

using namespace kestra;

namespace {
// The bank order of a V engine: A1 B1 A2 B2 ... stand on positions 1 2 3 4 ...
int position_in_bank_order(const cylinder_name& c)
{
    return c.bank == QLatin1Char('A') ? 2 * c.number - 1 : 2 * c.number;
}
} // namespace

// Every reading of a firing order entry (its caption, its name and its position on a V engine
// with banks) must name the same cylinder or agree that it names none.
TEST(engine_geometry, every_reading_of_a_firing_entry_names_the_same_cylinder)
{
    struct row {
        int32_t entry;
        const char* caption;
        int v_position; // on a V engine whose first entry is 101
    };
    for (const row r : {row{0, "0", 0}, row{1, "1", 0}, row{7, "7", 0}, row{99, "99", 0}, row{100, "", 0},
                        row{101, "A1", 1}, row{105, "A5", 9}, row{112, "A12", 23}, row{113, "A13", 0},
                        row{124, "A24", 0}, row{199, "A99", 0}, row{200, "", 0}, row{201, "B1", 2}, row{203, "B3", 6},
                        row{212, "B12", 24}, row{213, "B13", 0}, row{224, "B24", 0},
                        row{2147483647, "B2147483447", 0}}) {
        EXPECT_EQ(firing_entry_caption(r.entry), QString::fromLatin1(r.caption)) << r.entry;
        EXPECT_EQ(decode_firing_entry(r.entry).valid, *r.caption != '\0') << r.entry;
        EXPECT_EQ(v_position_number(r.entry, 101), r.v_position) << r.entry;
    }
}

TEST(engine_geometry, a_v_position_always_comes_from_a_named_bank_cylinder)
{
    for (int32_t entry = -5; entry <= 330; ++entry) {
        const int position = v_position_number(entry, 201);
        const cylinder_name c = decode_firing_entry(entry);
        if (position != 0) {
            ASSERT_TRUE(c.valid && !c.bank.isNull()) << entry;
            EXPECT_EQ(position, position_in_bank_order(c)) << entry;
        } else {
            EXPECT_TRUE(!c.valid || c.bank.isNull() || position_in_bank_order(c) > 24) << entry;
        }
    }
}

TEST(engine_geometry, plain_numbers_are_their_own_position)
{
    for (const int32_t first : {1, 7, 99, 100}) {
        EXPECT_FALSE(firing_order_has_banks(first)) << first;
        EXPECT_EQ(v_position_number(7, first), 7) << first;
        EXPECT_EQ(v_position_number(0, first), 0) << first;
    }
    EXPECT_TRUE(firing_order_has_banks(101));
    EXPECT_TRUE(firing_order_has_banks(201));
}

TEST(engine_geometry, a_four_stroke_cycle_is_two_turns_every_other_type_one)
{
    EXPECT_EQ(cycle_degrees(enginetype_four_stroke), 720.0);
    EXPECT_EQ(cycle_degrees(enginetype_two_stroke), 360.0);
    EXPECT_EQ(cycle_degrees(0), 360.0);
    EXPECT_EQ(cycle_degrees(3), 360.0);
}
