#pragma once
#include "channel/sensor_channel.h"
#include <QLatin1StringView>
#include <QString>
#include <cstdint>
#include <span>

namespace kestra {

// One condition an Evaluator reports in its status words. The status evaluation turns its edges
// into reports; the alarm list makes each condition one alarm with a state of its own. Both read
// this one table, so a condition cannot be reported without being an alarm or the other way round.
struct status_condition {
    enum kind_t {
        fault,   // status_word2: reported once when active, cleared silently
        on_only, // status_word1, behaves like a fault
        on_off,  // status_word1: reported when it comes and when it goes
    };

    kind_t kind;
    int32_t mask;
    bool status_latches::*latch;
    const char* source;   // "Evaluator" or "SRE"
    const char* on_text;  // the report's text after the system number
    const char* on_log;   // empty: no log comment
    const char* off_text; // on_off only
    const char* off_log;
    const char* alarm_id; // stable key of the alarm, kept by the journal

    // Every bit of the mask must be set (the "not connected" pattern of four bits is one of them).
    bool active(int32_t status_word1, int32_t status_word2) const
    {
        const int32_t word = kind == fault ? status_word2 : status_word1;
        return kind == fault ? (word & mask) == mask : (word & mask) != 0;
    }
};

// In the order the evaluation reports them: the faults of status_word2, then the alarms of
// status_word1.
std::span<const status_condition> status_conditions();

// What the operator reads on the alarm list: the source and the report's text without its "ON",
// e.g. "SRE Main Alarm DC", "Evaluator Memory Overflow".
QString alarm_text(const status_condition& condition);

// The alarm of an Evaluator the station no longer hears, beside the conditions of its words.
inline constexpr char link_lost_alarm_id[] = "link_lost";
inline constexpr char link_lost_alarm_text[] = "Evaluator not connected";

} // namespace kestra
