// The judge of the wall clock against the monotonic one.
#include "platform/clock_judge.h"
#include "support/stepping_clock.h"
#include <vector>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::stepping_clock;

namespace {

struct judge_fixture : ::testing::Test {
    stepping_clock wall{QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0))};
    clock_judge judge{wall};
    std::vector<clock_step> heard;
    judge_fixture()
    {
        judge.add_listener([this](const clock_step& s) { heard.push_back(s); });
    }
};

} // namespace

// Time passing, slow corrections and steps of both signs: only what is beyond the threshold is
// a step, with its sign and size; the corrections below it add up to nothing.
TEST_F(judge_fixture, tells_a_step_beyond_a_few_seconds_with_its_direction_and_amount)
{
    struct move {
        qint64 pass_ms;
        qint64 set_ms;
        std::optional<qint64> step;
    };
    const move moves[] = {
        {3'600'000, 0, std::nullopt},   // an hour passes
        {1000, 4000, std::nullopt},     // NTP slews a little
        {1000, 4000, std::nullopt},     // and again: not added up into a step
        {0, 60LL * 86'400'000, 60LL * 86'400'000}, // a mistyped month
        {1000, -3'600'000, -3'600'000}, // an hour back
        {0, -5001, -5001},              // just beyond the threshold
    };
    for (const move& m : moves) {
        wall.advance_ms(m.pass_ms);
        wall.step_wall_ms(m.set_ms);
        const std::optional<clock_step> step = judge.check();
        ASSERT_EQ(step.has_value(), m.step.has_value()) << m.set_ms;
        if (step) {
            EXPECT_EQ(step->amount_ms, *m.step);
            EXPECT_EQ(step->wall_after, wall.now());
            EXPECT_EQ(judge.last_step()->amount_ms, *m.step);
        }
    }
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(judge_fixture, counts_the_time_the_clock_ran_true_since_it_was_set_forward)
{
    EXPECT_FALSE(judge.true_since_forward_step_ms());
    wall.step_wall_ms(-86'400'000);
    judge.check();
    EXPECT_FALSE(judge.true_since_forward_step_ms()) << "a step back is no forward step";
    wall.step_wall_ms(10 * 86'400'000LL);
    judge.check();
    wall.advance_ms(7000);
    EXPECT_EQ(judge.true_since_forward_step_ms(), 7000);
    // The wall reading is what everybody gets; the monotonic one is the source's.
    EXPECT_EQ(judge.now(), wall.now());
    EXPECT_EQ(judge.monotonic_ms(), wall.monotonic_ms());
}

TEST(clock_step_text, says_direction_and_amount_in_days_hours_minutes_seconds)
{
    const std::pair<qint64, const char*> cases[] = {
        {60LL * 86'400'000 + 5 * 60'000 + 3000, "clock set forward by 60 days 0 h 5 min 3 s"},
        {-3'600'000, "clock set back by 1 h 0 min 0 s"},
        {86'400'000, "clock set forward by 1 day 0 h 0 min 0 s"},
        {-61'499, "clock set back by 1 min 1 s"},
        {6000, "clock set forward by 6 s"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(clock_step_text(clock_step{amount, {}, 0}), QString::fromLatin1(text));
}

TEST(system_clock_judge, sees_no_step_while_nobody_sets_the_clock)
{
    system_clock real;
    clock_judge judge{real};
    EXPECT_FALSE(judge.check());
    EXPECT_GE(real.monotonic_ms(), 0);
}
