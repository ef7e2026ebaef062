/*
 * Names the scenarios a trainer can play and turns a scenario and a time into the status an
 * Evaluator shows at that moment. Every scenario repeats each minute: moment_of takes the second
 * within the minute and sets bits and targets on a default scenario_moment, using helpers for the
 * alarm rise and for word 2 faults that hold for the first 30 s. The name table drives the lookups
 * in both directions and the list of names.
 */
#include "sim_scenario.h"

namespace kestra::sim {

namespace {

// Lookups walk this table in order, so a name or value listed twice resolves to its first entry.
const QList<scenario_info> table = {
    {"normal", scenario::normal, "ready, thermosignal and speed drifting slowly"},
    {"alarm-dc", scenario::alarm_dc, "pre-alarm DC at 5 s, main alarm DC at 15 s, pre-alarm at 25 s, normal at 35 s"},
    {"alarm-ac", scenario::alarm_ac, "the same with the AC alarms"},
    {"inhibit", scenario::inhibit, "alarm inhibit restarted, counting down its time"},
    {"sensor-fault", scenario::sensor_fault, "INCA signal fault from 10 s to 30 s, sync signal fault from 20 s to 25 s"},
    {"silent", scenario::silent, "sends nothing from 20 s to 30 s"},
    {"unplug", scenario::unplug, "its line goes away at 20 s and comes back at 30 s"},
    {"test-signal", scenario::test_signal, "test signal 1 for 10 s, then test signal 2 for 10 s, then off"},
    {"test-signal-error", scenario::test_signal_error, "sensor test signal fault for 30 s"},
    {"overspeed", scenario::overspeed, "above the overspeed limit for 20 s"},
    {"main-error", scenario::main_error, "main error for 30 s"},
    {"memory-overflow", scenario::memory_overflow, "Evaluator memory overflow for 30 s"},
    {"crc-error", scenario::crc_error, "Evaluator CRC error for 30 s"},
    {"memory-timeout", scenario::memory_timeout, "Evaluator memory timeout for 30 s"},
    {"memory-error", scenario::memory_error, "Evaluator memory error for 30 s"},
    {"inca", scenario::inca, "sensor INCA signal fault for 30 s"},
    {"incb", scenario::incb, "sensor INCB signal fault for 30 s"},
    {"sync", scenario::sync, "sensor sync signal fault for 30 s"},
    {"sensor-not-connected", scenario::sensor_not_connected, "sensor cable off (fault bits 0x0063) for 30 s"},
};

// Where in its minute a scenario is.
int phase_of(double seconds) { return static_cast<int>(seconds) % 60; }

// A fault of status word 2 that holds for the first half of every minute; the sensor reads as
// not ready meanwhile.
void word2_fault(scenario_moment& m, int phase, int bits)
{
    // At phase 42 the moment is left untouched, so the sensor reads ready again for the second
    // half of the minute.
    if (phase < 30) {
        m.word2 |= bits;
        m.word1 &= ~word1_ready;
    }
}

void alarm_episode(scenario_moment& m, int phase, bool ac)
{
    m.ac = ac;
    const int pre = ac ? word1_prealarm_ac : word1_prealarm_dc;
    const int main = ac ? word1_main_alarm_ac : word1_main_alarm_dc;
    // The target follows the alarm only until 35 s: prealarm level from 0 s, main alarm level from
    // 15 s, two below prealarm from 25 s; from 35 s the default target stands.
    if (phase < 35)
        m.tsignal_target = phase >= 15 && phase < 25 ? main_alarm_tsignal : prealarm_tsignal - (phase >= 25 ? 2 : 0);
    // Phase 27 sets the prealarm bits but no main ones; 0 to 4 s sets no alarm bit although the
    // target already sits at prealarm.
    if ((phase >= 5 && phase < 15) || (phase >= 25 && phase < 35))
        m.word1 |= pre | word1_prealarm | word1_prealarm_lamp;
    else if (phase >= 15 && phase < 25)
        m.word1 |= pre | main | word1_prealarm | word1_main_alarm | word1_prealarm_lamp | word1_alarm_lamp;
}

} // namespace

const QList<scenario_info>& scenarios() { return table; }

// Names compare exactly, case included; an unknown name gives nullopt, and scenario_name gives an
// empty string for a value missing from the table.
std::optional<scenario> scenario_from_name(QStringView name)
{
    for (const scenario_info& s : table)
        if (name == QLatin1String(s.name))
            return s.value;
    return std::nullopt;
}

QString scenario_name(scenario s)
{
    for (const scenario_info& i : table)
        if (i.value == s)
            return QLatin1String(i.name);
    return {};
}

QString scenario_names()
{
    QStringList names;
    for (const scenario_info& s : table)
        names << QLatin1String(s.name);
    return names.join(QStringLiteral(", "));
}

scenario_moment moment_of(scenario s, double seconds)
{
    scenario_moment m;
    // Seconds are cut to whole ones before the modulo, so 95.7 s is phase 35.
    const int p = phase_of(seconds);
    switch (s) {
    case scenario::normal:
    case scenario::inhibit:   // the countdown is the Evaluator's own state, not the minute's
        break;
    case scenario::alarm_dc:
        alarm_episode(m, p, false);
        break;
    case scenario::alarm_ac:
        alarm_episode(m, p, true);
        break;
    case scenario::sensor_fault:
        if (p >= 10 && p < 30)
            m.word2 |= word2_inca;
        if (p >= 20 && p < 25)
            m.word2 |= word2_sync;
        // Ready drops while either sensor bit is set, from 10 s to 30 s.
        if (m.word2)
            m.word1 &= ~word1_ready;
        break;
    case scenario::silent:
        // While speaking is false the evaluator's pacing drops its queued frames and sends
        // nothing.
        m.speaking = p < 20 || p >= 30;
        break;
    case scenario::unplug:
        // A closed line makes the evaluator's once-a-second tick close its pseudo-terminal and try
        // to open it again 10 s later.
        m.line_open = p < 20 || p >= 30;
        break;
    case scenario::test_signal:
        m.test_signal = p < 10 ? 1 : p < 20 ? 2 : 0;
        break;
    case scenario::test_signal_error:
        word2_fault(m, p, word2_test_signal_error);
        break;
    case scenario::overspeed:
        if (p < 20) {
            m.overspeed = true;
            m.word1 |= word1_overspeed;
        }
        break;
    case scenario::main_error:
        // Main error is a word 1 bit, so it clears ready directly rather than through word2_fault.
        if (p < 30)
            m.word1 = (m.word1 | word1_main_error) & ~word1_ready;
        break;
    case scenario::memory_overflow:
        word2_fault(m, p, word2_memory_overflow);
        break;
    case scenario::crc_error:
        word2_fault(m, p, word2_crc_error);
        break;
    case scenario::memory_timeout:
        word2_fault(m, p, word2_memory_timeout);
        break;
    case scenario::memory_error:
        word2_fault(m, p, word2_memory_error);
        break;
    case scenario::inca:
        word2_fault(m, p, word2_inca);
        break;
    case scenario::incb:
        word2_fault(m, p, word2_incb);
        break;
    case scenario::sync:
        word2_fault(m, p, word2_sync);
        break;
    case scenario::sensor_not_connected:
        word2_fault(m, p, word2_sensor_not_connected);
        break;
    }
    return m;
}

} // namespace kestra::sim
