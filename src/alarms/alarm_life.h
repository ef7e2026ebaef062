#pragma once
#include "alarms/alarm_transition.h"

namespace kestra {

// What happens to one alarm: its condition comes or goes, or somebody acknowledges it.
enum class alarm_event {
    activate,
    clear,
    acknowledge,
};

// An alarm's life as one table, the way the alarm state diagram is drawn: the state an event
// leads to (the same state when the event changes nothing), and whether it is a new alarm that
// must be heard.
struct alarm_step {
    alarm_state next;
    bool announces; // a new alarm: sound, the list opens, the call's time starts
};

alarm_step next_alarm_step(alarm_state state, alarm_event event);

// Somebody still has to acknowledge it.
inline bool unacknowledged(alarm_state s)
{
    return s == alarm_state::active_unacknowledged || s == alarm_state::cleared_unacknowledged;
}

} // namespace kestra
