#pragma once
#include <QString>
#include <array>
#include <optional>

namespace kestra {

// Who a user is to the station. Each role may do what the one before it may, and more.
enum class role { viewer, watchkeeper, engineer, administrator };
inline constexpr int role_count = 4;

// Everything the station lets a person do that a role may be refused.
enum class action {
    web_view,
    acknowledge_alarm,
    silence_alarm,
    print,
    detail_windows,
    bar_graphs,
    start_logging,
    stop_logging,
    setup,
    tcp_setup,
    polar_scales,
    inhibit_restart,
    evaluator_command,
    manage_users,
    security_settings,
};
inline constexpr int action_count = 15;

// One row of the table of who may do what.
struct action_rule {
    action what;
    const char* name;                    // for messages: "Setup needs ..."
    std::array<bool, role_count> allowed; // viewer, watchkeeper, engineer, administrator
    // At the station's own screen, in a control room with controlled access: done by whoever
    // stands there, without a login, so an alarm is never kept waiting and looking changes
    // nothing.
    bool free_at_station;
};

// The one table the menus, the browser view and the command line read.
inline constexpr std::array<action_rule, action_count> action_rules{{
    {action::web_view, "the browser view", {true, true, true, true}, true},
    {action::acknowledge_alarm, "acknowledging an alarm", {false, true, true, true}, true},
    {action::silence_alarm, "silencing an alarm", {false, true, true, true}, true},
    {action::print, "printing", {false, true, true, true}, true},
    {action::detail_windows, "opening the detail display", {false, true, true, true}, true},
    {action::bar_graphs, "opening the bar graphs", {false, true, true, true}, true},
    {action::start_logging, "starting the logging", {false, false, true, true}, false},
    {action::stop_logging, "stopping the logging", {false, false, true, true}, false},
    {action::setup, "Setup", {false, false, true, true}, false},
    {action::tcp_setup, "the Modbus TCP setup", {false, false, true, true}, false},
    {action::polar_scales, "changing the polar scales", {false, false, true, true}, false},
    {action::inhibit_restart, "restarting the alarm inhibit", {false, false, true, true}, false},
    {action::evaluator_command, "sending a command to an Evaluator", {false, false, true, true}, false},
    {action::manage_users, "managing the users", {false, false, false, true}, false},
    {action::security_settings, "changing the security settings", {false, false, false, true}, false},
}};

const action_rule& rule_of(action what);
bool allowed(role who, action what);
// The least role that may: what a login prompt asks for.
role least_role(action what);

QString role_name(role r);
std::optional<role> role_from_name(const QString& name);
// "an engineer", "a watchkeeper": for "needs an engineer's login".
QString role_with_article(role r);
// "Setup needs an engineer's login."
QString login_needed_text(action what);

} // namespace kestra
