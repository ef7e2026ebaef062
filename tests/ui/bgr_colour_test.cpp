/*
 * Checks, for a table of colours, that bgr_to_qcolor reads red from the low byte and blue from the
 * third byte. It also checks that qcolor_to_bgr turns the colour back into the same 24-bit value,
 * with any higher bits dropped.
 */
#include "ui/widgets/bgr_colour.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestra::ui {
namespace {

struct colour_case {
    int bgr;
    int red, green, blue;
};

// Lets googletest name a failing case by its BGR value in hex instead of dumping the struct's
// bytes.
void PrintTo(const colour_case& c, std::ostream* os)
{
    *os << "0x" << std::hex << c.bgr;
}

class bgr_colour_test : public ::testing::TestWithParam<colour_case> {};

TEST_P(bgr_colour_test, red_is_the_low_byte_and_converts_back)
{
    const colour_case c = GetParam();
    const QColor q = bgr_to_qcolor(c.bgr);
    EXPECT_EQ(q.red(), c.red);
    EXPECT_EQ(q.green(), c.green);
    EXPECT_EQ(q.blue(), c.blue);
    // The mask drops bits above 24, so the last case's 0x7F00C000 must come back as 0x00C000.
    EXPECT_EQ(qcolor_to_bgr(q), c.bgr & 0xFFFFFF);
}

// 33023 is 0x80FF written in decimal, so it must give the same orange as the case before it.
INSTANTIATE_TEST_SUITE_P(panel_colours, bgr_colour_test,
                         ::testing::Values(colour_case{0x0000FF, 255, 0, 0}, colour_case{0xFF0000, 0, 0, 255},
                                           colour_case{0x3778FF, 255, 0x78, 0x37},
                                           colour_case{0x0080FF, 255, 128, 0}, colour_case{33023, 255, 128, 0},
                                           colour_case{85, 85, 0, 0}, colour_case{0xFFFFFF, 255, 255, 255},
                                           // Bits above the 24 colour bits are ignored.
                                           colour_case{0x7F00C000, 0, 0xC0, 0}));

} // namespace
} // namespace kestra::ui
