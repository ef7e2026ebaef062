#include "gateway/register_image.h"
#include "gateway/transmission_cycle.h"
#include <gtest/gtest.h>
#include <string>

using namespace kestra;

namespace {

// The parts the ticks send, "-" for a tick that sends nothing: "s1k8" is kind 8 of system 1.
std::string run_ticks(transmission_cursor& cursor, const transmission_switches& on, int sensors, int ticks,
                      bool connected = true)
{
    std::string out;
    for (int i = 0; i < ticks; ++i) {
        const auto part = transmission_step(cursor, on, sensors, connected);
        if (!out.empty())
            out += ' ';
        out += part ? "s" + std::to_string(part->sensor + 1) + "k" + std::to_string(part->kind) : "-";
    }
    return out;
}

} // namespace

TEST(transmission_cycle, phase_walk_for_each_switch_setting)
{
    struct row {
        transmission_switches on;
        int sensors;
        int ticks;
        const char* expected;
    };
    const row rows[] = {
        // Status only, two systems: phase 0 skipped, both status parts, phase 2 skipped.
        {{false, true, false}, 2, 7, "- s1k8 s2k8 - - s1k8 s2k8"},
        {{true, false, false}, 2, 6, "s1k1 s2k1 - - s1k1 s2k1"},
        {{false, false, true}, 1, 6, "- - s1k3 s1k4 - -"},
        {{true, true, true}, 2, 9, "s1k1 s2k1 s1k8 s2k8 s1k3 s2k3 s1k4 s2k4 s1k1"},
        {{false, false, false}, 3, 4, "- - - -"},
        // No configured systems: enabled phases pass like disabled ones, nothing is addressed.
        {{true, true, true}, 0, 5, "- - - - -"},
        // A count above the table is held at six systems.
        {{true, false, false}, 9, 8, "s1k1 s2k1 s3k1 s4k1 s5k1 s6k1 - -"},
        // The link state closes each cycle, after the per-cylinder parts or in their place.
        {{true, true, true, true}, 2, 11, "s1k1 s2k1 s1k8 s2k8 s1k3 s2k3 s1k4 s2k4 s1k9 s2k9 s1k1"},
        {{true, false, false, true}, 2, 7, "s1k1 s2k1 - - s1k9 s2k9 s1k1"},
        {{false, false, false, true}, 1, 5, "- - - s1k9 -"},
    };
    for (const row& r : rows) {
        transmission_cursor cursor;
        EXPECT_EQ(run_ticks(cursor, r.on, r.sensors, r.ticks), r.expected) << r.expected;
    }
}

TEST(transmission_cycle, without_connection_an_enabled_phase_waits_where_it_is)
{
    transmission_cursor cursor;
    const transmission_switches linear{true, false, false};
    EXPECT_EQ(run_ticks(cursor, linear, 2, 1), "s1k1");
    EXPECT_EQ(run_ticks(cursor, linear, 2, 5, false), "- - - - -");
    EXPECT_EQ(cursor.phase, 0);
    EXPECT_EQ(cursor.counter, 1);
    EXPECT_EQ(run_ticks(cursor, linear, 2, 1), "s2k1");
}

TEST(transmission_cycle, a_lowered_sensor_count_ends_the_phase_instead_of_reaching_past_it)
{
    transmission_cursor cursor;
    const transmission_switches all{true, true, true};
    EXPECT_EQ(run_ticks(cursor, all, 6, 4), "s1k1 s2k1 s3k1 s4k1");
    EXPECT_EQ(run_ticks(cursor, all, 2, 3), "- s1k8 s2k8");
    cursor.phase = 7; // a damaged cursor starts again at phase 0
    EXPECT_EQ(run_ticks(cursor, all, 2, 1), "s1k1");
}

TEST(transmission_cycle, the_heartbeat_counts_each_completed_cycle_and_wraps)
{
    transmission_cursor cursor;
    const transmission_switches linear_and_link{true, false, false, true};
    // Both systems' link parts of one cycle carry the same count; it moves after the last one.
    EXPECT_EQ(run_ticks(cursor, linear_and_link, 2, 5), "s1k1 s2k1 - - s1k9");
    EXPECT_EQ(cursor.heartbeat, 0);
    EXPECT_EQ(run_ticks(cursor, linear_and_link, 2, 1), "s2k9");
    EXPECT_EQ(cursor.heartbeat, 1);
    // Without the link state the cycle is counted all the same, and lasts as it always did.
    const transmission_switches linear{true, false, false};
    EXPECT_EQ(run_ticks(cursor, linear, 2, 3), "s1k1 s2k1 -");
    EXPECT_EQ(cursor.heartbeat, 1);
    EXPECT_EQ(run_ticks(cursor, linear, 2, 1), "-");
    EXPECT_EQ(cursor.heartbeat, 2);
    cursor.heartbeat = 65535;
    run_ticks(cursor, linear, 2, 4);
    EXPECT_EQ(cursor.heartbeat, 0);
    // No connection: no cycle completes, so a frozen count tells a reader that nothing moves.
    run_ticks(cursor, linear_and_link, 2, 20, false);
    EXPECT_EQ(cursor.heartbeat, 0);
}
