// The station with its windows, on a screen of the test's own, while its broker's host drops
// every connection attempt: the main alarms an Evaluator reports are on the screen within a
// tenth of a second of their status frames, however the broker fares. The line is read every
// 50 ms, so up to half of that time passes before a frame is even decoded.
#include "blackhole_listener.h"
#include "sim_frames.h"
#include "sim_scenario.h"
#include "simulated_station.h"
#include "support/pty_pair.h"
#include "timing_bounds.h"
#include "xvfb_screen.h"
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kestra::test;
using namespace std::chrono;

namespace {

constexpr int alarms = 12;
// The alarms are spread over a run in which the connection to the broker is tried several times
// (the library waits 1 s after a failed attempt, doubling up to 10 s).
constexpr milliseconds spacing{2000};
// The typical alarm is held to the tenth of a second. A machine busy with other work delays
// a single alarm by a few tens of milliseconds more (106 ms seen with both cores saturated),
// so each one is held to a looser bound; a stalled event loop shows the window seconds late.
constexpr milliseconds typical_bound{100 * kestra::test::timing_slowdown};
constexpr milliseconds every_bound{300 * kestra::test::timing_slowdown};

QByteArray status(int word1) { return kestra::sim::status_frame("V2.31", word1, 0, 0, 0, 0, false); }

int times_in(const QByteArray& events, const QByteArray& text) { return static_cast<int>(events.toLower().count(text)); }

} // namespace

struct alarm_window_latency : simulated_station {};

TEST_F(alarm_window_latency, every_main_alarm_is_on_the_screen_in_time_while_the_broker_drops_connects)
{
    xvfb_screen screen;
    ASSERT_TRUE(screen.ok()) << "Xvfb did not start";
    const blackhole_listener broker(true);
    ASSERT_NE(broker.port(), 0);
    const pty_pair line;
    ASSERT_TRUE(line.ok());

    extra_settings = "COM1=" + line.slave_path().toUtf8() + "\n[MQTT]\nenabled=1\nhost=127.0.0.1\nport="
        + QByteArray::number(broker.port()) + "\ntopic_prefix=kestra\nstation=e2e\n";
    write_settings(1);
    start_station_with_windows(screen.name());
    ASSERT_TRUE(wait_until([&] { return events().contains(";SRE 1 Measure started \r\n"); })) << state();
    line.write(status(kestra::sim::word1_ready));

    using kestra::sim::word1_alarm_lamp, kestra::sim::word1_main_alarm, kestra::sim::word1_main_alarm_dc;
    std::vector<milliseconds> latencies;
    const auto began = steady_clock::now();
    for (int i = 0; i < alarms; ++i) {
        ASSERT_TRUE(wait_until([&] { return steady_clock::now() - began >= i * spacing; })) << state();
        line.read_available();
        const auto written = steady_clock::now();
        line.write(status(kestra::sim::word1_ready | word1_alarm_lamp | word1_main_alarm | word1_main_alarm_dc));
        const auto shown = screen.wait_for_mapped("Mainalarm", 30000);
        ASSERT_TRUE(shown) << "alarm " << i + 1 << " never on the screen" << state();
        latencies.push_back(duration_cast<milliseconds>(shown->at - written));

        // The operator confirms; the alarm then clears at the Evaluator, ready for the next.
        screen.ask_to_close(shown->window);
        ASSERT_TRUE(screen.wait_for_unmapped(shown->window, 30000)) << "alarm " << i + 1 << " not confirmed" << state();
        line.write(status(kestra::sim::word1_ready));
        ASSERT_TRUE(wait_until([&] { return times_in(events(), "main alarm off") > i; })) << state();
    }

    std::vector<milliseconds> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)].count(); };
    RecordProperty("latency_p50_ms", static_cast<int>(at(0.5)));
    RecordProperty("latency_p95_ms", static_cast<int>(at(0.95)));
    RecordProperty("latency_max_ms", static_cast<int>(sorted.back().count()));
    std::string all;
    for (const milliseconds& l : latencies)
        all += std::to_string(l.count()) + " ";
    std::printf("alarm window latencies (ms): %s\n", all.c_str());
    EXPECT_LT(milliseconds(at(0.5)), typical_bound) << all;
    for (size_t i = 0; i < latencies.size(); ++i)
        EXPECT_LT(latencies[i], every_bound) << "alarm " << i + 1 << " of " << all;
}
