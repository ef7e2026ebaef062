/*
 * Checks the role rules against a separately written table. A parameterised test pairs every role
 * with every action and expects an action allowed exactly when the role's enum value is at least
 * the least role listed for it. The least role and the free-at-station flag must match the table
 * too. A second test ties the table's length to action_count and checks that role names round
 * trip, along with two login-needed messages.
 */
#include "access/roles.h"
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

// The rights as the accounts are described to a surveyor, written out here independently of
// the station's table: the least role for each action.
struct right_case {
    action what;
    role least;
    bool free_at_station;
};

// One row per action, 15 in all; the size check in the second test fails if an action is added
// without a row here.
const right_case rights[] = {
    {action::web_view, role::viewer, true},
    {action::acknowledge_alarm, role::watchkeeper, true},
    {action::silence_alarm, role::watchkeeper, true},
    {action::print, role::watchkeeper, true},
    {action::detail_windows, role::watchkeeper, true},
    {action::bar_graphs, role::watchkeeper, true},
    {action::start_logging, role::engineer, false},
    {action::stop_logging, role::engineer, false},
    {action::setup, role::engineer, false},
    {action::tcp_setup, role::engineer, false},
    {action::polar_scales, role::engineer, false},
    {action::inhibit_restart, role::engineer, false},
    {action::evaluator_command, role::engineer, false},
    {action::manage_users, role::administrator, false},
    {action::security_settings, role::administrator, false},
};

struct role_action {
    role who;
    right_case right;
};

class role_table : public ::testing::TestWithParam<role_action> {};

TEST_P(role_table, a_role_may_exactly_what_its_rank_reaches)
{
    const role_action c = GetParam();
    // The streamed role and action names identify which of the role_count × 15 pairs failed.
    EXPECT_EQ(allowed(c.who, c.right.what), static_cast<int>(c.who) >= static_cast<int>(c.right.least))
        << role_name(c.who).toStdString() << " / " << rule_of(c.right.what).name;
    EXPECT_EQ(least_role(c.right.what), c.right.least);
    EXPECT_EQ(rule_of(c.right.what).free_at_station, c.right.free_at_station);
}

std::vector<role_action> every_role_and_action()
{
    std::vector<role_action> out;
    for (int r = 0; r < role_count; ++r)
        for (const right_case& c : rights)
            out.push_back({static_cast<role>(r), c});
    return out;
}

INSTANTIATE_TEST_SUITE_P(every, role_table, ::testing::ValuesIn(every_role_and_action()));

TEST(role_table_texts, every_action_is_covered_and_names_round_trip)
{
    // This is what makes the first test cover every action and not only those written out.
    EXPECT_EQ(std::size(rights), size_t(action_count));
    for (int r = 0; r < role_count; ++r)
        EXPECT_EQ(role_from_name(role_name(static_cast<role>(r))), static_cast<role>(r));
    // Only exact names round trip: a capitalised spelling and an unknown word both give no role.
    EXPECT_FALSE(role_from_name(QStringLiteral("Engineer")).has_value());
    EXPECT_FALSE(role_from_name(QStringLiteral("root")).has_value());
    EXPECT_EQ(login_needed_text(action::setup), QStringLiteral("Setup needs an engineer's login."));
    EXPECT_EQ(login_needed_text(action::manage_users), QStringLiteral("Managing the users needs an administrator's login."));
}

} // namespace
} // namespace kestra::test
