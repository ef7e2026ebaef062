#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace kestra::sim {

// What a simulated Evaluator plays. Each one repeats every minute, counted from the moment it
// began (start of the simulator or a trainer's command), so a trainer sees it come within a few
// seconds of asking.
enum class scenario {
    normal,
    alarm_dc,
    alarm_ac,
    inhibit,
    sensor_fault,
    silent,
    unplug,
    test_signal,
    test_signal_error,
    overspeed,
    main_error,
    memory_overflow,
    crc_error,
    memory_timeout,
    memory_error,
    inca,
    incb,
    sync,
    sensor_not_connected,
};

struct scenario_info {
    const char* name;
    scenario value;
    const char* what;   // one line for --help and the trainer's "help"
};

// Every scenario in the order "help" lists them.
const QList<scenario_info>& scenarios();
std::optional<scenario> scenario_from_name(QStringView name);
QString scenario_name(scenario s);
// "normal, alarm-dc, ...".
QString scenario_names();

// Status word 1 bits of the alarms and the lamps.
inline constexpr int word1_prealarm_dc = 0x0001;
inline constexpr int word1_main_alarm_dc = 0x0002;
inline constexpr int word1_prealarm_ac = 0x0004;
inline constexpr int word1_main_alarm_ac = 0x0008;
inline constexpr int word1_ready = 0x0020;
inline constexpr int word1_prealarm_lamp = 0x0040;
inline constexpr int word1_alarm_lamp = 0x0080;
inline constexpr int word1_main_error = 0x0100;
inline constexpr int word1_overspeed = 0x2000;
inline constexpr int word1_prealarm = 0x4000;
inline constexpr int word1_main_alarm = 0x8000;
// Status word 2: the Evaluator's own faults and those of its sensor (SRE).
inline constexpr int word2_memory_overflow = 0x8000;
inline constexpr int word2_crc_error = 0x4000;
inline constexpr int word2_memory_timeout = 0x2000;
inline constexpr int word2_memory_error = 0x1000;
inline constexpr int word2_inca = 0x0004;
inline constexpr int word2_incb = 0x0008;
inline constexpr int word2_sync = 0x0010;
inline constexpr int word2_test_signal_error = 0x0020;
// A sensor without its cable reads as these four bits together.
inline constexpr int word2_sensor_not_connected = 0x0063;

// Where the thermosignal heads for, in % of alarm level, while an alarm episode runs.
inline constexpr double prealarm_tsignal = 80;
inline constexpr double main_alarm_tsignal = 112;

// What the Evaluator shows at a moment of its scenario.
struct scenario_moment {
    int word1 = word1_ready;
    int word2 = 0;
    int test_signal = 0;                     // measurement word 3: 0 off, 1 or 2 on
    std::optional<double> tsignal_target;    // % of alarm level; none: the slow normal drift
    bool ac = false;                         // the effective values lean to AC instead of DC
    bool overspeed = false;                  // speed above the overspeed limit
    bool speaking = true;                    // false: nothing sent
    bool line_open = true;                   // false: the pseudo-terminal is gone
};

// seconds: since the scenario began.
scenario_moment moment_of(scenario s, double seconds);

} // namespace kestra::sim
