/*
 * Pins down how build_register_part lays one sensor's data into Modbus registers. Each sensor
 * index owns a block of registers above the base, with a linear part, a status part and two
 * cylinder parts at fixed offsets, and the link-state parts follow all six blocks. The tests also
 * fix how values are clamped, rounded and zeroed when the link reports invalid data, and which
 * bases let the whole image end at or below register 65535.
 */
#include "gateway/register_image.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace kestra;

namespace {

// Every field gets its own value so a misplaced register shows. NUMZYL is 6 while all
// max_cylinders entries are filled, and the deviations sit on halves so the rounding is pinned.
sensor_channel sample_channel()
{
    sensor_channel ch;
    ch.tsignal = 87;
    ch.speed = 750;
    ch.tvoltage = 1234;
    ch.teff_dc = 45;
    ch.teff_ac = 12;
    ch.status_word1 = 0x0103;
    ch.status_word2 = -2;
    ch.NUMZYL = 6;
    for (int i = 0; i < max_cylinders; ++i) {
        ch.cyl_speed[static_cast<size_t>(i)] = 700 + i;
        ch.cyl_thermo[static_cast<size_t>(i)] = 50 + i;
    }
    ch.cyl_speed_dev[0] = 2.5;
    ch.cyl_speed_dev[1] = 3.5;
    ch.cyl_speed_dev[2] = -0.5;
    ch.cyl_speed_dev[3] = -1.5;
    // Index 23 is the last cylinder, so its deviation lands in the thermo part's last register,
    // values[49].
    ch.cyl_thermo_dev[23] = 12.25;
    return ch;
}

} // namespace

TEST(register_image, sensor_six_owns_the_block_550_above_the_base)
{
    const sensor_channel ch = sample_channel();
    struct row {
        int kind;
        int32_t start;
        size_t count;
    };
    // With base 62300 and index 5 the block starts at 62300 + 5·110 = 62850. The parts sit at
    // offsets 0, 6, 10 and 60 with 6, 3, 50 and 50 registers, which fills 110 registers with
    // offset 9 unused.
    for (const row r : {row{kind_linear, 62850, 6}, row{kind_status, 62856, 3}, row{kind_cyl_speed, 62860, 50},
                        row{kind_cyl_thermo, 62910, 50}}) {
        const auto part = build_register_part(ch, 5, r.kind, 62300);
        ASSERT_TRUE(part) << r.kind;
        EXPECT_EQ(part->start, r.start);
        EXPECT_EQ(part->values.size(), r.count);
        EXPECT_EQ(part->texts.size(), static_cast<qsizetype>(r.count));
        EXPECT_EQ(part->values[0], 6) << "every part begins with the sensor number";
    }
    // Raw kinds 2 and 0 give no part even at index 0 and base 0, where every named kind fits.
    EXPECT_FALSE(build_register_part(ch, 0, 2, 0));
    EXPECT_FALSE(build_register_part(ch, 0, 0, 0));
}

TEST(register_image, linear_and_status_values_in_log_order)
{
    const sensor_channel ch = sample_channel();
    // The sensor number comes first, then tsignal, speed, tvoltage, teff_dc and teff_ac.
    EXPECT_EQ(build_register_part(ch, 0, kind_linear, 100)->values, (std::vector<int32_t>{1, 87, 750, 1234, 45, 12}));
    const auto status = build_register_part(ch, 1, kind_status, 100);
    // 216 = base 100 + one 110-register block for index 1 + status offset 6.
    EXPECT_EQ(status->start, 216);
    EXPECT_EQ(status->values, (std::vector<int32_t>{2, 0x0103, -2})) << "three registers: B+9 is never written";
    EXPECT_EQ(status->texts, (QStringList{"2", "259", "-2"}));
}

TEST(register_image, the_link_state_follows_the_six_blocks_with_the_engineer_call)
{
    const sensor_channel ch = sample_channel();
    const link_view link{true, 41, 2, true};
    // Link parts start at base + 660, past six 110-register blocks, with five registers per
    // sensor: sensor number, valid flag, heartbeat, age and engineer call.
    const auto first = build_register_part(ch, 0, kind_link, 100, link);
    EXPECT_EQ(first->start, 760);
    EXPECT_EQ(first->values, (std::vector<int32_t>{1, 1, 41, 2, 1}));
    // 100 + 660 + 5·5 = 785. The age of 70000 is clamped to 65535, while a heartbeat of 65535
    // passes unchanged.
    const auto sixth = build_register_part(ch, 5, kind_link, 100, link_view{false, 65535, 70000, false});
    EXPECT_EQ(sixth->start, 785) << "the last register of the image is REGBase + 689";
    EXPECT_EQ(sixth->values, (std::vector<int32_t>{6, 0, 65535, 65535, 0})) << "the age stops at 65535";
}

TEST(register_image, a_system_whose_data_are_not_valid_sends_zeros_and_no_ready_bit)
{
    sensor_channel ch = sample_channel();
    ch.status_word1 = 0x8000 | status_ready_bit | 0x0002;
    const link_view dead{false, 7, 4, false};
    // Invalid data zero the five measurements but keep the sensor number.
    EXPECT_EQ(build_register_part(ch, 0, kind_linear, 0, dead)->values, (std::vector<int32_t>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(build_register_part(ch, 0, kind_status, 0, dead)->values, (std::vector<int32_t>{1, 0x8002, -2}))
        << "the alarm bits stay as last heard, the ready bit goes";
    for (const int kind : {kind_cyl_speed, kind_cyl_thermo}) {
        const auto part = build_register_part(ch, 0, kind, 0, dead);
        EXPECT_EQ(part->values[1], 6) << "the engine keeps its cylinders";
        EXPECT_TRUE(std::all_of(part->values.begin() + 2, part->values.end(), [](int32_t v) { return v == 0; })) << kind;
        // texts[26] is the first deviation, which reads 2.5 when the data are valid.
        EXPECT_EQ(part->texts[26], QStringLiteral("0")) << "the viewer shows what is sent";
    }
}

TEST(register_image, cylinder_parts_send_deviations_rounded_and_show_them_unrounded)
{
    const sensor_channel ch = sample_channel();
    const auto speed = build_register_part(ch, 0, kind_cyl_speed, 0);
    EXPECT_EQ(speed->values[1], 6);
    EXPECT_EQ(speed->values[2], 700);
    // values[2..25] hold the 24 cylinder speeds, so values[25] is cylinder 24's 700 + 23.
    EXPECT_EQ(speed->values[25], 723);
    const std::vector<int32_t> devs(speed->values.begin() + 26, speed->values.begin() + 30);
    // The halves go to the even neighbour: 2.5→2, 3.5→4, -0.5→0, -1.5→-2.
    EXPECT_EQ(devs, (std::vector<int32_t>{2, 4, 0, -2}));
    EXPECT_EQ(speed->texts.mid(26, 4), (QStringList{"2.5", "3.5", "-0.5", "-1.5"}));

    const auto thermo = build_register_part(ch, 0, kind_cyl_thermo, 0);
    EXPECT_EQ(thermo->start, 60);
    EXPECT_EQ(thermo->values[2], 50);
    // 12.25 is sent as 12.
    EXPECT_EQ(thermo->values[49], 12);
    EXPECT_EQ(thermo->texts[49], QStringLiteral("12.25"));
}

TEST(register_image, a_base_the_six_blocks_do_not_fit_above_gives_no_part)
{
    const sensor_channel ch = sample_channel();
    struct row {
        int32_t base;
        bool fits;
    };
    // 64846 + 689 = 65535. One more pushes the last link register past 65535.
    const row rows[] = {{0, true},
                        {64846, true}, // sensor six's last link register is 65535
                        {64847, false},
                        {-1, false},
                        {std::numeric_limits<int32_t>::max(), false}, // the block address would overflow
                        {std::numeric_limits<int32_t>::min(), false}};
    for (const row& r : rows) {
        EXPECT_EQ(register_base_fits(r.base), r.fits) << r.base;
        for (const int kind : {kind_linear, kind_status, kind_cyl_speed, kind_cyl_thermo, kind_link})
            EXPECT_EQ(build_register_part(ch, 5, kind, r.base).has_value(), r.fits) << r.base << " kind " << kind;
    }
    // 64846 + 660 + 25 = 65531, and its five registers end exactly at 65535.
    EXPECT_EQ(build_register_part(ch, 5, kind_link, 64846)->start, 65531);
}
