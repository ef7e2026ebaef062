/*
 * Exercises trend_history, a fixed-size ring of time-stamped samples of six traces each. It covers
 * the default capacity and memory size, overwriting the oldest sample once full, and NaN kept as a
 * gap. It also covers the encoding that keeps steps of 1/32 and saturates, time stamps kept in
 * order when the clock goes back, and the pyramid of per-block summaries kept by absolute sample
 * index.
 */
#include "channel/trend_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestra {
namespace {

trend_history::values all(double v)
{
    return {v, v, v, v, v, v};
}

TEST(trend_history_test, holds_a_day_at_the_fastest_refresh_in_under_25_megabytes)
{
    const trend_history h;
    // 864000 samples over the 86400 seconds of a day is ten per second.
    EXPECT_EQ(h.capacity(), 864000u);
    EXPECT_LT(h.full_memory_bytes(), 25u * 1000 * 1000);
}

TEST(trend_history_test, full_ring_overwrites_the_oldest_and_keeps_order)
{
    trend_history h(4);
    for (int i = 0; i < 7; ++i)
        h.append(1000 * i, all(i));
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h.overwritten(), 3u);
    for (std::size_t i = 0; i < 4; ++i) {
        // Seven appends into four slots leave the samples 3..6, index 0 being the oldest at time
        // 3000.
        EXPECT_EQ(h.time_at(i), 1000 * static_cast<std::int64_t>(i + 3));
        EXPECT_DOUBLE_EQ(h.value_at(i, 5), static_cast<double>(i + 3));
    }
    // With times 3000..6000, lower_bound gives the first index whose time is at least the
    // argument, so 4500 lands on 5000 at index 2 and a time past the newest gives size().
    EXPECT_EQ(h.lower_bound(4500), 2u);
    EXPECT_EQ(h.lower_bound(0), 0u);
    EXPECT_EQ(h.lower_bound(99999), 4u);
    h.clear();
    EXPECT_TRUE(h.empty());
    h.append(5, all(1));
    EXPECT_EQ(h.time_at(0), 5);
}

TEST(trend_history_test, missing_values_stay_gaps_and_zero_stays_zero)
{
    trend_history h(8);
    trend_history::values v = all(0.0);
    v[1] = std::numeric_limits<double>::quiet_NaN();
    h.append(0, v);
    EXPECT_TRUE(std::isnan(h.value_at(0, 1)));
    EXPECT_EQ(h.value_at(0, 0), 0.0);
}

TEST(trend_history_test, values_keep_a_thirtysecond_and_saturate_far_off_the_axis)
{
    EXPECT_EQ(trend_history::decode(trend_history::encode(87.5)), 87.5);
    EXPECT_EQ(trend_history::decode(trend_history::encode(-12.25)), -12.25);
    EXPECT_NEAR(trend_history::decode(trend_history::encode(33.3)), 33.3, 1.0 / 64);
    EXPECT_NEAR(trend_history::decode(trend_history::encode(1e9)), 1024.0, 0.1);
    // The most negative value must not turn into a gap.
    EXPECT_FALSE(std::isnan(trend_history::decode(trend_history::encode(-1e9))));
    EXPECT_FALSE(std::isnan(trend_history::decode(trend_history::encode(std::numeric_limits<double>::infinity()))));
}

TEST(trend_history_test, a_clock_set_back_does_not_break_the_time_order)
{
    trend_history h(8);
    h.append(10000, all(1));
    h.append(4000, all(2));
    h.append(12000, all(3));
    // The 4000 that went back is stored as 10000, so the stored times do not fall and
    // lower_bound(10001) passes both to reach 12000 at index 2.
    EXPECT_EQ(h.time_at(1), 10000);
    EXPECT_EQ(h.lower_bound(10001), 2u);
}

TEST(trend_history_test, block_summaries_match_the_samples_they_cover_across_the_wrap)
{
    // 16- 32- and 64-sample blocks over a ring of 100 that wrapped twice, its oldest sample in the
    // middle of a block; trace 0 has single gaps, trace 1 a stretch of gaps, trace 2 none.
    trend_history h(100);
    // 250 appends into 100 slots keep the absolute samples 150..249, so absolute_index(0) is 150.
    constexpr int samples = 250;
    for (int i = 0; i < samples; ++i) {
        trend_history::values v = all((i * 37) % 101 - 20.0);
        // Trace 0 is a gap at 4, 27, 50 and every 23rd sample after; trace 1 over 128..191,
        // exactly the 64-sample block starting at 128.
        if (i % 23 == 4)
            v[0] = std::numeric_limits<double>::quiet_NaN();
        if (i >= 128 && i < 192)
            v[1] = std::numeric_limits<double>::quiet_NaN();
        h.append(100 * i, v);
    }
    const trend_pyramid& p = h.pyramid();
    ASSERT_EQ(p.levels(), 3);
    ASSERT_EQ(h.absolute_index(0), static_cast<std::uint64_t>(samples - 100));
    for (int level = 0; level < p.levels(); ++level) {
        const std::uint64_t length = trend_pyramid::block_samples(level);
        for (std::uint64_t start = 0; start < samples; start += length) {
            const trend_pyramid::block* b = p.find(level, start);
            SCOPED_TRACE(testing::Message() << "level " << level << ", start " << start);
            // For example, level 0 at 240 or level 2 at 192 would reach 256, past the 250 samples
            // appended, so no block exists yet.
            if (start + length > samples) {
                EXPECT_EQ(b, nullptr) << "not complete";
                continue;
            }
            // Level 0 at 144 covers 144..159, but only 150 and later are still in the ring.
            if (start < h.absolute_index(0))
                continue; // partly overwritten: never asked for
            ASSERT_NE(b, nullptr);
            for (int trace = 0; trace < 3; ++trace) {
                double low = 1e9, high = -1e9;
                bool values = true, gaps = true;
                for (std::uint64_t a = start; a < start + length; ++a) {
                    // The ring index is the absolute index less the absolute index of the oldest
                    // kept sample.
                    const double v = h.value_at(static_cast<std::size_t>(a - h.absolute_index(0)), trace);
                    if (std::isnan(v)) {
                        values = false;
                    } else {
                        gaps = false;
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                }
                // all_values and all_gaps hold one bit per trace, set when every sample of the
                // block has a value, or every one is a gap.
                EXPECT_EQ(((b->all_values >> trace) & 1) != 0, values) << "trace " << trace;
                EXPECT_EQ(((b->all_gaps >> trace) & 1) != 0, gaps) << "trace " << trace;
                if (!gaps) {
                    // low and high are stored encoded; the integer test values survive encode
                    // exactly, so the comparison can be exact.
                    EXPECT_EQ(trend_history::decode(b->low[static_cast<std::size_t>(trace)]), low) << "trace " << trace;
                    EXPECT_EQ(trend_history::decode(b->high[static_cast<std::size_t>(trace)]), high) << "trace " << trace;
                }
            }
        }
    }
    // Blocks from before the last wrap have lost their slots to newer ones.
    EXPECT_EQ(p.find(0, 16), nullptr);
    h.clear();
    // clear() also empties the pyramid and its count of appended samples.
    EXPECT_EQ(h.pyramid().appended(), 0u);
    EXPECT_EQ(h.pyramid().find(0, 0), nullptr);
}

} // namespace
} // namespace kestra
