/*
 * Tests reduce_columns and reduce_trace_columns, which fold a trend_history of timed six-trace
 * samples into per-pixel-column spans holding first, last, low and high values and a
 * joins_previous flag. Small hand-built histories check that a spike survives, that the sample
 * before a range is included, that NaN gaps and long pauses break the line, and how sparse columns
 * behave. A reference scan_columns then walks every sample, and the reductions must match it field
 * for field on random histories, across wrapped rings, column widths and gap limits.
 */
#include "channel/column_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kestra {
namespace {

// NaN marks a missing value, which the reduction treats as a gap and never as 0.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Ten samples per column of 1000 ms.
trend_history ramp_with_spike()
{
    // The history holds 100 samples 100 ms apart on a ramp of 10.0 + 0.1 i, with one spike of 140
    // at i = 37, that is at 3700 ms.
    trend_history h(1000);
    for (int i = 0; i < 100; ++i) {
        const double v = i == 37 ? 140.0 : 10.0 + i * 0.1;
        h.append(i * 100, {v, 0, 0, 0, 0, 0});
    }
    return h;
}

TEST(column_reduction_test, a_spike_between_pixels_survives_as_the_column_high)
{
    const trend_history h = ramp_with_spike();
    // This asks for trace 0 in columns 0 to 9 of 1000 ms, with a gap break of 10000 ms. Column 3
    // holds i = 30 to 39, so first and low are 13.0 and last is near 13.9, while high is the spike
    // at 140.
    const auto spans = reduce_columns(h, 0, 1000.0, 0, 9, 10000);
    ASSERT_EQ(spans.size(), 10u);
    const column_span& spike = spans[3];
    EXPECT_EQ(spike.column, 3);
    EXPECT_DOUBLE_EQ(spike.high, 140.0);
    EXPECT_DOUBLE_EQ(spike.low, 13.0);
    EXPECT_DOUBLE_EQ(spike.first, 13.0);
    EXPECT_NEAR(spike.last, 13.9, 1.0 / 32);
    EXPECT_TRUE(spike.joins_previous);
    // The first span has no value before it, so it cannot join.
    EXPECT_FALSE(spans[0].joins_previous);
}

TEST(column_reduction_test, a_range_starts_with_the_sample_before_it)
{
    const trend_history h = ramp_with_spike();
    // Asking for columns 5 and 6 yields three spans: the sample just before the range, i = 49 in
    // column 4 with value 14.9, comes first so the line into column 5 can be drawn.
    const auto spans = reduce_columns(h, 0, 1000.0, 5, 6, 10000);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].column, 4);
    EXPECT_NEAR(spans[0].last, 14.9, 1.0 / 32);
    EXPECT_EQ(spans[1].column, 5);
    EXPECT_TRUE(spans[1].joins_previous);
}

TEST(column_reduction_test, gaps_and_long_pauses_break_the_line)
{
    // Samples at 0, 1, 2 and 60 s: trace 0 has four values, and trace 1 has a NaN at 1 s.
    trend_history h(100);
    h.append(0, {1, 1, 0, 0, 0, 0});
    h.append(1000, {2, nan, 0, 0, 0, 0});
    h.append(2000, {3, 3, 0, 0, 0, 0});
    h.append(60000, {4, 4, 0, 0, 0, 0});
    const auto trace0 = reduce_columns(h, 0, 1000.0, 0, 60, 10000);
    ASSERT_EQ(trace0.size(), 4u);
    EXPECT_TRUE(trace0[1].joins_previous);
    EXPECT_TRUE(trace0[2].joins_previous);
    // The 58 s step from 2 s to 60 s exceeds the 10 s gap break.
    EXPECT_FALSE(trace0[3].joins_previous) << "a 58 s pause is no line";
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
    // With 250 ms columns and samples 1 s apart, sample i lands in column 4 i, so sample 2 is in
    // column 8. Each step of 1 s is within the break, so every span after the first joins.
    const auto spans = reduce_columns(h, 0, 250.0, 0, 19, 10000);
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[2].column, 8);
    EXPECT_TRUE(spans[2].joins_previous);
}

TEST(column_reduction_test, nothing_for_a_bad_trace_or_an_empty_history)
{
    const trend_history h = ramp_with_spike();
    // Indexes 6 and -1 fall outside the six traces; an empty history gives no spans as well.
    EXPECT_TRUE(reduce_columns(h, 6, 1000.0, 0, 9, 10000).empty());
    EXPECT_TRUE(reduce_columns(h, -1, 1000.0, 0, 9, 10000).empty());
    EXPECT_TRUE(reduce_columns(trend_history(10), 0, 1000.0, 0, 9, 10000).empty());
}

// Sample by sample, as the chart did before it had block summaries: the reference the summaries
// must reproduce exactly.
std::vector<column_span> scan_columns(const trend_history& h, int trace, double column_ms, std::int64_t first_column,
                                      std::int64_t last_column, std::int64_t gap_break_ms)
{
    // Walks the samples in stored order. after_value says whether the sample just before had a
    // value, and previous_time holds that sample's time. A NaN closes the open span and clears
    // after_value, so the next span cannot join across it. A sample in another column closes the
    // current span, and so does one a clock set back puts into an earlier column.
    std::vector<column_span> out;
    // floor gives the start time of the first column; lower_bound gives the first sample at or
    // after it, and the loop starts one sample earlier.
    const std::size_t begin = h.lower_bound(static_cast<std::int64_t>(std::floor(first_column * column_ms)));
    bool open = false;
    bool after_value = false;
    std::int64_t previous_time = 0;
    column_span span;
    for (std::size_t i = begin > 0 ? begin - 1 : 0; i < h.size(); ++i) {
        const std::int64_t col = column_of(h.time_at(i), column_ms);
        // The walk stops at the first sample past the range, so a later sample that a clock set
        // back would bring inside the range is never seen.
        if (col > last_column)
            break;
        const double v = h.value_at(i, trace);
        if (std::isnan(v)) {
            if (open)
                out.push_back(span);
            open = after_value = false;
            continue;
        }
        if (open && span.column == col) {
            span.last = v;
            span.low = std::min(span.low, v);
            span.high = std::max(span.high, v);
        } else {
            if (open)
                out.push_back(span);
            // A new span starts with first, last, low and high all equal to v. It joins only if a
            // value came just before and no more than gap_break_ms earlier; a negative step from a
            // clock set back also passes.
            span = {col, v, v, v, v, after_value && h.time_at(i) - previous_time <= gap_break_ms};
            open = true;
        }
        after_value = true;
        previous_time = h.time_at(i);
    }
    if (open)
        out.push_back(span);
    return out;
}

// A noisy history at 100 ms with what a chart meets: spikes, single gaps in trace 0, trace 1
// without values for long stretches (whole blocks of gaps), trace 2 constant, pauses that break
// the line and a clock set back.
trend_history noisy_history(std::size_t capacity, int samples)
{
    // A linear congruential step from a fixed seed makes every run produce the same history; the
    // top 24 bits are scaled into [0, 1).
    trend_history h(capacity);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    std::int64_t t = 1'781'000'000'000;
    for (int i = 0; i < samples; ++i) {
        // Steps are 100 ms, except a 45 s pause whenever i % 997 == 400 and a 3 s jump back
        // whenever i % 1511 == 700.
        t += i % 997 == 400 ? 45000 : (i % 1511 == 700 ? -3000 : 100);
        // Trace 0 is NaN where i % 211 == 17 or i % 89 == 3 and spikes by 70 where i % 613 == 5.
        // Trace 1 is NaN for whole runs of 700 samples, one run in every three.
        const double trace0 = i % 211 == 17 || i % 89 == 3 ? nan : 60 + 20 * next() + (i % 613 == 5 ? 70 : 0);
        const double trace1 = (i / 700) % 3 == 1 ? nan : 40 + 30 * next();
        h.append(t, {trace0, trace1, 100, 30 + next(), -5 + 200 * next(), 20 + 5 * std::sin(i / 50.0)});
    }
    return h;
}

TEST(column_reduction_test, block_summaries_reduce_exactly_as_a_scan_of_every_sample)
{
    struct reduction_case {
        const char* what;
        std::size_t capacity;
        int samples;
        double samples_per_column;
        std::int64_t skip_columns; // from the column of the oldest sample
        std::int64_t columns;
    };
    // column_ms is 100 ms times samples_per_column, so 37.3 gives 3730 ms. The wrapped cases
    // append more samples than the capacity, so the oldest are overwritten, and the columns are
    // counted from the oldest sample that remains.
    const reduction_case cases[] = {
        {"a day's span over the whole history", 20000, 20000, 20000.0 / 560, 0, 560},
        {"columns not aligned to blocks, partial at both ends", 20000, 20000, 37.3, 5, 300},
        {"range ending before the newest sample", 20000, 20000, 123.0, 11, 40},
        {"ring wrapped, head inside a block", 5000, 13333, 123.0, 0, 60},
        {"ring wrapped, range from the middle", 5000, 13333, 59.7, 17, 30},
        {"ring far wrapped, every block renumbered", 1000, 100003, 333.3, 0, 4},
        {"more pixels than samples", 4000, 4000, 0.4, 3, 9000},
        {"columns shorter than the finest block", 4000, 4000, 7.0, 2, 500},
        {"one column holding everything", 4000, 4000, 100000.0, 0, 1},
        {"a ring smaller than any block", 10, 57, 3.0, 0, 10},
    };
    for (const reduction_case& c : cases) {
        const trend_history h = noisy_history(c.capacity, c.samples);
        const double column_ms = 100.0 * c.samples_per_column;
        const std::int64_t first = column_of(h.time_at(0), column_ms) + c.skip_columns;
        const std::int64_t last = first + c.columns - 1;
        // A 10000 ms break joins the 100 ms steps and breaks at the 45 s pauses. A 50 ms break is
        // shorter than every normal step, so only the negative steps of a clock set back can still
        // join.
        for (const std::int64_t gap_break : {std::int64_t{10000}, std::int64_t{50}}) {
            // All traces at once, as the chart asks, and two traces whose gaps differ.
            const trace_spans together = reduce_trace_columns(h, 0x3F, column_ms, first, last, gap_break);
            const trace_spans pair = reduce_trace_columns(h, 0x06, column_ms, first, last, gap_break);
            EXPECT_TRUE(pair[0].empty());
            for (int trace = 0; trace < trend_history::trace_count; ++trace) {
                const auto expected = scan_columns(h, trace, column_ms, first, last, gap_break);
                // A non-empty reference keeps each comparison from passing on nothing.
                ASSERT_FALSE(expected.empty()) << c.what;
                const auto k = static_cast<std::size_t>(trace);
                std::vector<std::pair<const char*, std::vector<column_span>>> results = {
                    {"alone", reduce_columns(h, trace, column_ms, first, last, gap_break)}, {"with all", together[k]}};
                if (trace == 1 || trace == 2)
                    results.emplace_back("in a pair", pair[k]);
                for (const auto& [how, spans] : results) {
                    SCOPED_TRACE(testing::Message() << c.what << ", trace " << trace << " " << how << ", gap break "
                                                    << gap_break);
                    ASSERT_EQ(spans.size(), expected.size());
                    for (std::size_t s = 0; s < spans.size(); ++s) {
                        SCOPED_TRACE(testing::Message() << "span " << s);
                        EXPECT_EQ(spans[s].column, expected[s].column);
                        // Doubles are compared exactly, because the summaries must give the same
                        // values as the scan, not merely close ones.
                        EXPECT_EQ(spans[s].first, expected[s].first);
                        EXPECT_EQ(spans[s].last, expected[s].last);
                        EXPECT_EQ(spans[s].low, expected[s].low);
                        EXPECT_EQ(spans[s].high, expected[s].high);
                        EXPECT_EQ(spans[s].joins_previous, expected[s].joins_previous);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace kestra
