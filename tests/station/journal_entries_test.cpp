// What the service's journal gets for a status line or an alarm change: a priority that lets
// `journalctl -p warning` show the alarms and faults, and fields that pick out one engine.
#include "station/journal_entries.h"
#include "station/service_status.h"
#include <gtest/gtest.h>

using namespace kestra;

namespace {

QString field(const journal_entry& e, const char* name)
{
    for (const journal_field& f : e.fields)
        if (f.name == name)
            return f.value;
    return QStringLiteral("<none>");
}

// One status line to classify, with the priority and the two fields its journal entry is expected
// to carry.
struct line_case {
    const char* name;
    const char* text; // after the station's date and time
    journal_priority priority;
    const char* system; // KESTRA_SYSTEM, "<none>" without
    const char* alarm;
};

// Lets a failing case print only its name rather than the struct's bytes.
void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

struct status_line_priority : testing::TestWithParam<line_case> {};

TEST_P(status_line_priority, follows_what_the_line_reports)
{
    const line_case& c = GetParam();
    // The date and time are put in front so the check also proves that the stamp is not taken for
    // part of what is reported, while the message keeps the whole line as given.
    const QString line = QStringLiteral("13.12.2026 21:52:17 ") + QString::fromUtf8(c.text);
    const journal_entry e = status_line_entry(line);
    EXPECT_EQ(e.priority, c.priority);
    EXPECT_EQ(e.message, line);
    EXPECT_EQ(field(e, "KESTRA_SYSTEM"), QString::fromUtf8(c.system));
    EXPECT_EQ(field(e, "KESTRA_ALARM"), QString::fromUtf8(c.alarm));
}

// An alarm coming is a warning and going a notice, faults are warnings, a full disk is an error,
// and inhibit, connect and ordinary lines stay info without fields; the location case ends in the
// same words as an alarm yet must get neither priority nor fields. The last lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    lines, status_line_priority,
    testing::Values(
        line_case{"main_alarm_comes", "SRE 2 Main Alarm DC ON", journal_priority::warning, "2", "main_alarm_dc"},
        line_case{"main_alarm_goes", "SRE 2 Main Alarm DC OFF", journal_priority::notice, "2", "main_alarm_dc"},
        line_case{"general_main_alarm", "SRE 6 Main Alarm ON", journal_priority::warning, "6", "main_alarm"},
        line_case{"prealarm_not_taken_for_another", "SRE 3 Prealarm AC ON", journal_priority::warning, "3", "prealarm_ac"},
        line_case{"evaluator_fault", "Evaluator 1 Memory Overflow", journal_priority::warning, "1", "mem_overflow"},
        line_case{"sensor_fault", "SRE 4 Sync signal Error", journal_priority::warning, "4", "sync"},
        line_case{"inhibit_is_no_alarm", "SRE 2 Alarm Inhibit ON", journal_priority::info, "<none>", "<none>"},
        line_case{"connected", "Evaluator 2 connected", journal_priority::info, "<none>", "<none>"},
        line_case{"engineer_call", "Engineer call: an alarm has waited 180 s for its acknowledgement", journal_priority::warning, "<none>", "<none>"},
        line_case{"engineer_call_ends", "Engineer call ended: the alarms are acknowledged", journal_priority::notice, "<none>", "<none>"},
        line_case{"disk_full", "Sensor 2 log: cannot write /var/lib/kestra-logger/Engine 2/x.xlg: No space left on device",
                  journal_priority::error, "<none>", "<none>"},
        line_case{"disk_back", "Sensor 2 log: writing /var/lib/kestra-logger/Engine 2/x.xlg again, 3 lines lost",
                  journal_priority::notice, "<none>", "<none>"},
        line_case{"disk_low", "Low disk space: 12 MB free for /var/lib/kestra-logger (warning below 500 MB, [Storage] min_free_mb)",
                  journal_priority::warning, "<none>", "<none>"},
        line_case{"a_location_that_ends_like_an_alarm", "Sensor 2 location set to Main Alarm DC ON", journal_priority::info, "<none>", "<none>"},
        line_case{"ordinary", "Kestra Logger software started !", journal_priority::info, "<none>", "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

// One alarm state and who acknowledged it, with the priority and the words expected after the
// alarm text in the message.
struct transition_case {
    const char* name;
    alarm_state state;
    const char* by;
    journal_priority priority;
    const char* words;
};

void PrintTo(const transition_case& c, std::ostream* os) { *os << c.name; }

struct alarm_change_priority : testing::TestWithParam<transition_case> {};

TEST_P(alarm_change_priority, carries_the_alarm_and_its_state)
{
    const transition_case& c = GetParam();
    // Everything but state and by is fixed, so the message always starts with "Sensor 3 (Engine
    // 3): SRE Overspeed Alarm: " and only its end varies.
    alarm_transition t;
    t.system = 3;
    t.location = QStringLiteral("Engine 3");
    t.alarm_id = QStringLiteral("overspeed");
    t.text = QStringLiteral("SRE Overspeed Alarm");
    t.state = c.state;
    t.by = QString::fromUtf8(c.by);
    const journal_entry e = alarm_transition_entry(t);
    EXPECT_EQ(e.priority, c.priority);
    EXPECT_EQ(e.message, QStringLiteral("Sensor 3 (Engine 3): SRE Overspeed Alarm: ") + QString::fromUtf8(c.words));
    EXPECT_EQ(field(e, "KESTRA_SYSTEM"), QStringLiteral("3"));
    EXPECT_EQ(field(e, "KESTRA_ALARM"), QStringLiteral("overspeed"));
    // Expected through alarm_state_name, so the field must read exactly as that function names the
    // state.
    EXPECT_EQ(field(e, "KESTRA_ALARM_STATE"), alarm_state_name(c.state));
    EXPECT_EQ(field(e, "KESTRA_LOCATION"), QStringLiteral("Engine 3"));
}

// Only a raised alarm is a warning; an acknowledged one is info with the acknowledging party in
// its words, and a cleared one, seen or not, is a notice.
INSTANTIATE_TEST_SUITE_P(
    states, alarm_change_priority,
    testing::Values(transition_case{"raised", alarm_state::active_unacknowledged, "", journal_priority::warning, "active, not acknowledged"},
                    transition_case{"acknowledged", alarm_state::active_acknowledged, "operator", journal_priority::info,
                                    "active, acknowledged by operator"},
                    transition_case{"cleared_unseen", alarm_state::cleared_unacknowledged, "", journal_priority::notice,
                                    "cleared, not acknowledged"},
                    transition_case{"normal", alarm_state::normal, "", journal_priority::notice, "normal"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no system the text points to the settings, with systems but none started to the ways of
// starting, and otherwise it counts the started ones.
TEST(service_status, says_what_the_station_waits_for)
{
    station_globals g{};
    g.sensor_count = 0;
    EXPECT_EQ(service_status_text(g), QStringLiteral("no system configured: waiting for max_sensors and COM<n> in Kestra-Logger.ini"));
    g.sensor_count = 3;
    EXPECT_EQ(service_status_text(g), QStringLiteral("0 of 3 systems logging: waiting for a start (autostart=1, --start-all or Start)"));
    // Flag index 1 is the second system, and one started flag makes "1 of 3".
    g.channel_started[1] = true;
    EXPECT_EQ(service_status_text(g), QStringLiteral("1 of 3 systems logging"));
    // channel_started[1] is still set, yet the text must read "1 of 1", not "2 of 1": only the
    // first sensor_count flags may be counted.
    g.sensor_count = 1;
    g.channel_started[0] = true;
    EXPECT_EQ(service_status_text(g), QStringLiteral("1 of 1 system logging"));
}

} // namespace
