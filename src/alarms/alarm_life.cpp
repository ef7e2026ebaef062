#include "alarms/alarm_life.h"

namespace kestra {

alarm_step next_alarm_step(alarm_state state, alarm_event event)
{
    using s = alarm_state;
    using e = alarm_event;
    struct row {
        s from;
        e on;
        alarm_step to;
    };
    // Pairs not listed leave the state as it is: an acknowledgement of an acknowledged or normal
    // alarm, the condition of an active alarm coming again, a clear of a cleared one.
    static constexpr row table[] = {
        {s::normal, e::activate, {s::active_unacknowledged, true}},
        {s::active_unacknowledged, e::acknowledge, {s::active_acknowledged, false}},
        {s::active_unacknowledged, e::clear, {s::cleared_unacknowledged, false}},
        {s::active_acknowledged, e::clear, {s::normal, false}},
        {s::cleared_unacknowledged, e::acknowledge, {s::normal, false}},
        // Back before anybody saw it go: it is a new alarm to hear, still not acknowledged.
        {s::cleared_unacknowledged, e::activate, {s::active_unacknowledged, true}},
    };
    for (const row& r : table)
        if (r.from == state && r.on == event)
            return r.to;
    return {state, false};
}

} // namespace kestra
