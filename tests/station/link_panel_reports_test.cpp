/*
 * Checks that link_panel_reports, built over the station's panels, its status text and a clock,
 * writes each report into its slot's panel and tells the window of that slot exactly once. Status
 * lines are stamped from the clock, and the status bar callback fires only when its text really
 * changes.
 */
#include "platform/clock.h"
#include "station/link_panel_reports.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <QList>
#include <functional>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

struct panel_report_case {
    const char* name;
    std::function<void(link_reports&, int slot)> call;
};

class link_panel_report : public ::testing::TestWithParam<panel_report_case> {};

} // namespace

// The window repaints only what it is told of: a report that writes a panel without marking it
// would leave the old picture on screen.
TEST_P(link_panel_report, tells_the_window_of_its_panel_once)
{
    // The expected stamp below is the time a default manual_clock shows.
    manual_clock clk;
    station_panels panels;
    status_text status;
    link_panel_reports reports(panels, status, clk);
    QList<int> told;
    panels.on_panel_changed = [&](int slot) { told << slot; };

    // Slot 3 is checked as well, so a report may mark only its own panel.
    GetParam().call(reports, 4);
    EXPECT_EQ(told, QList<int>{4});
    EXPECT_TRUE(panels.at(4).changed);
    EXPECT_FALSE(panels.at(3).changed);
}

INSTANTIATE_TEST_SUITE_P(
    calls, link_panel_report,
    ::testing::Values(
        panel_report_case{"speed_limits", [](link_reports& r, int slot) { r.speed_limits(slot, 720, 828); }},
        panel_report_case{"status_shown", [](link_reports& r, int slot) { r.status_shown(slot, status_display{}); }},
        panel_report_case{"connection_lost", [](link_reports& r, int slot) { r.connection_lost(slot); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(link_panel_reports, status_lines_are_stamped_and_the_status_bar_is_told_of_a_change_only)
{
    manual_clock clk;
    station_panels panels;
    status_text status;
    link_panel_reports reports(panels, status, clk);
    int bar_told = 0;
    panels.on_status_bar_changed = [&] { ++bar_told; };

    reports.status_line(QStringLiteral("Evaluator 3 connected"));
    EXPECT_EQ(status.text(), QStringLiteral("06-25-2019 14:03:27 Evaluator 3 connected\r\n"));

    // An empty text equals the bar as it starts, and a repeat of the same text is no change, so
    // three calls make one callback.
    reports.status_bar(QString());
    EXPECT_EQ(bar_told, 0);
    reports.status_bar(QStringLiteral("Sensor 3 not connected"));
    reports.status_bar(QStringLiteral("Sensor 3 not connected"));
    EXPECT_EQ(bar_told, 1);
    EXPECT_EQ(panels.status_bar_text, QStringLiteral("Sensor 3 not connected"));
}
