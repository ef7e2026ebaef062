/*
 * Checks how firing order entries read: 0 and 1 to 99 are plain numbers, 101 to 199 name bank A
 * cylinders and 201 upward bank B cylinders, while 100 and 200 are invalid and have an empty
 * caption.
 */
#include "channel/firing_order.h"
#include <gtest/gtest.h>

using namespace kestra;

TEST(firing_order, entries_name_inline_and_bank_cylinders)
{
    struct row {
        int32_t entry;
        const char* caption;
    };
    for (const row r : {row{7, "7"}, row{1, "1"}, row{99, "99"}, row{100, ""}, row{101, "A1"}, row{105, "A5"},
                        row{199, "A99"}, row{200, ""}, row{201, "B1"}, row{203, "B3"}, row{0, "0"}})
        EXPECT_EQ(firing_entry_caption(r.entry), QString::fromLatin1(r.caption)) << r.entry;
    // 203 decodes as bank B, cylinder 3.
    EXPECT_EQ(decode_firing_entry(203).bank, QLatin1Char('B'));
    EXPECT_EQ(decode_firing_entry(203).number, 3);
    EXPECT_FALSE(decode_firing_entry(200).valid);
}
