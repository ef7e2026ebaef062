/*
 * Tests reduce_columns, which turns one trace of a trend_history into column_span entries, each
 * holding the first, last, low and high value of the samples in one pixel column and whether the
 * line joins the span before it. Each test builds a history with append(time in ms, six values),
 * then reduces it with a trace index, milliseconds per column, a first and last column and a last
 * argument of 10000. The checks cover spikes kept as highs, the extra column before a range, gaps
 * from NaN values and long pauses, sparse samples, and bad input.
 */
#include "ui/widgets/column_reduction.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestra::ui {
namespace {

// A NaN value in a trace stands for a missing sample, not for zero.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Ten samples per column of 1000 ms.
trend_history ramp_with_spike()
{
    trend_history h(1000);
    for (int i = 0; i < 100; ++i) {
        // Samples ramp 10.0, 10.1, … 19.9 except sample 37, which spikes to 140, so the column of
        // samples 30 to 39 holds the spike.
        const double v = i == 37 ? 140.0 : 10.0 + i * 0.1;
        // Only trace 0 is filled; samples come every 100 ms, so 100 samples span 10000 ms.
        h.append(i * 100, {v, 0, 0, 0, 0, 0});
    }
    return h;
}

TEST(column_reduction_test, a_spike_between_pixels_survives_as_the_column_high)
{
    const trend_history h = ramp_with_spike();
    // At 1000 ms per column, columns 0 to 9 get ten samples each, giving exactly ten spans.
    const auto spans = reduce_columns(h, 0, 1000.0, 0, 9, 10000);
    ASSERT_EQ(spans.size(), 10u);
    const column_span& spike = spans[3];
    EXPECT_EQ(spike.column, 3);
    EXPECT_DOUBLE_EQ(spike.high, 140.0);
    // The low is sample 30 (10.0 + 30 × 0.1); the spike raises only the high, not first or last.
    EXPECT_DOUBLE_EQ(spike.low, 13.0);
    EXPECT_DOUBLE_EQ(spike.first, 13.0);
    // last is compared within 1/32, not exactly.
    EXPECT_NEAR(spike.last, 13.9, 1.0 / 32);
    EXPECT_TRUE(spike.joins_previous);
    // The first span has no earlier span to join.
    EXPECT_FALSE(spans[0].joins_previous);
}

TEST(column_reduction_test, a_range_starts_with_the_sample_before_it)
{
    const trend_history h = ramp_with_spike();
    // Asking for columns 5 to 6 also yields column 4, whose last value (sample 49, 14.9) lets the
    // line enter column 5 from the left.
    const auto spans = reduce_columns(h, 0, 1000.0, 5, 6, 10000);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].column, 4);
    EXPECT_NEAR(spans[0].last, 14.9, 1.0 / 32);
    EXPECT_EQ(spans[1].column, 5);
    EXPECT_TRUE(spans[1].joins_previous);
}

TEST(column_reduction_test, gaps_and_long_pauses_break_the_line)
{
    trend_history h(100);
    h.append(0, {1, 1, 0, 0, 0, 0});
    // Trace 1 has no value at 1000 ms.
    h.append(1000, {2, nan, 0, 0, 0, 0});
    h.append(2000, {3, 3, 0, 0, 0, 0});
    // This sample comes 58000 ms after the one before.
    h.append(60000, {4, 4, 0, 0, 0, 0});
    // Trace 0 gives spans at columns 0, 1, 2 and 60; the first three join, the last does not.
    const auto trace0 = reduce_columns(h, 0, 1000.0, 0, 60, 10000);
    ASSERT_EQ(trace0.size(), 4u);
    EXPECT_TRUE(trace0[1].joins_previous);
    EXPECT_TRUE(trace0[2].joins_previous);
    EXPECT_FALSE(trace0[3].joins_previous) << "a 58 s pause is no line";
    // Trace 1 gives spans at columns 0, 2 and 60 only; column 2 does not join column 0 across the
    // NaN.
    const auto trace1 = reduce_columns(h, 1, 1000.0, 0, 60, 10000);
    ASSERT_EQ(trace1.size(), 3u);
    EXPECT_EQ(trace1[1].column, 2);
    EXPECT_FALSE(trace1[1].joins_previous) << "no value is a gap, not 0";
}

TEST(column_reduction_test, more_pixels_than_samples_gives_one_span_per_sample)
{
    trend_history h(100);
    for (int i = 0; i < 5; ++i)
        h.append(i * 1000, {static_cast<double>(i), 0, 0, 0, 0, 0});
    // At 250 ms per column, samples every 1000 ms land on columns 0, 4, 8, 12 and 16; the span at
    // column 8 joins the one at column 4 across empty columns.
    const auto spans = reduce_columns(h, 0, 250.0, 0, 19, 10000);
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[2].column, 8);
    EXPECT_TRUE(spans[2].joins_previous);
}

TEST(column_reduction_test, nothing_for_a_bad_trace_or_an_empty_history)
{
    const trend_history h = ramp_with_spike();
    // Each sample holds six values, so trace 6 and trace -1 give nothing, and so does an empty
    // history.
    EXPECT_TRUE(reduce_columns(h, 6, 1000.0, 0, 9, 10000).empty());
    EXPECT_TRUE(reduce_columns(h, -1, 1000.0, 0, 9, 10000).empty());
    EXPECT_TRUE(reduce_columns(trend_history(10), 0, 1000.0, 0, 9, 10000).empty());
}

} // namespace
} // namespace kestra::ui
