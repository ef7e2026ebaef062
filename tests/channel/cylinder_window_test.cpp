/*
 * Checks windowed_average, which averages a window of width w on each side of sample x in a
 * 256-sample block and wraps below sample 0 to the block end. Near the top end the cases expect x
 * alone. An index outside 0..255 or a width outside its range is returned as a fault rather than a
 * value.
 */
#include "channel/cylinder_window.h"
#include <gtest/gtest.h>
#include <numeric>
#include <ostream>

using namespace kestra;

namespace {

// Sample i holds i, so every average names the samples it used.
sample_block ramp()
{
    sample_block b;
    std::iota(b.begin(), b.end(), 0);
    return b;
}

struct window_case {
    int x;
    int w;
    double expected;
};

void PrintTo(const window_case& c, std::ostream* os) { *os << "x " << c.x << " w " << c.w; }

class cylinder_window_cases : public testing::TestWithParam<window_case> {};

TEST_P(cylinder_window_cases, takes_the_samples_of_its_case)
{
    const window_case& c = GetParam();
    // The result carries either a value or a fault text, checked with ok().
    const evaluated<double> r = windowed_average(ramp(), c.x, c.w);
    ASSERT_TRUE(r.ok()) << r.fault.toStdString();
    EXPECT_DOUBLE_EQ(r.value, c.expected);
}

// With the ramp, a result of x means a symmetric window or the single sample x; only the wrapping
// cases give other values.
INSTANTIATE_TEST_SUITE_P(
    three_cases, cylinder_window_cases,
    testing::Values(window_case{128, 1, 128},                       // inside: 127 128 129
                    window_case{10, 3, 10},                         // inside: 7..13
                    window_case{1, 1, 1},                           // touching 0: 0 1 2
                    window_case{254, 1, 254},                       // touching 255: 253 254 255
                    window_case{0, 1, (255 + 0 + 1) / 3.0},         // wraps: 255 0 1
                    window_case{2, 5, (253 + 254 + 255 + 0 + 1 + 2 + 3 + 4 + 5 + 6 + 7) / 11.0},
                    window_case{255, 1, 255},                       // end: the single sample
                    window_case{250, 20, 250},                      // end with a wide window
                    window_case{77, 0, 77}));

TEST(cylinder_window, an_index_or_width_outside_the_block_is_a_fault)
{
    // Negative or too large indexes, a negative width and a width of 128 must all fail.
    for (auto [x, w] : {std::pair{-1, 1}, {256, 1}, {100000, 1}, {10, -1}, {10, 128}}) {
        const evaluated<double> r = windowed_average(ramp(), x, w);
        EXPECT_FALSE(r.ok()) << x << " " << w;
    }
}

} // namespace
