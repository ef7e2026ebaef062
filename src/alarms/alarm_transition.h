#pragma once
#include <QString>
#include <QtGlobal>

namespace kestra {

// Where one alarm stands. A cleared alarm nobody acknowledged stays on the list: the watch must
// see that something happened while it looked away.
enum class alarm_state {
    normal,
    active_unacknowledged,
    active_acknowledged,
    cleared_unacknowledged,
};

// One change of one alarm's state, as the list announces it and the journal keeps it. The time
// is the instant the station saw the change (its clock), kept as UTC milliseconds with the local
// offset of that instant, so a row can be shown in either time after a zone or clock change.
struct alarm_transition {
    qint64 utc_ms = 0;
    int utc_offset_s = 0;
    int system = 0;        // 1..6
    QString location;      // the system's location at that instant
    QString alarm_id;      // stable key of the alarm source, e.g. "main_alarm_dc"
    QString text;          // what the operator reads, e.g. "Main Alarm DC"
    alarm_state state = alarm_state::normal;
    QString by;            // who acknowledged: the logged-in user or "station screen"; empty otherwise
};

// Stable spelling of a state in the journal, exports and on the wire.
inline QString alarm_state_name(alarm_state s)
{
    switch (s) {
    case alarm_state::normal: return QStringLiteral("normal");
    case alarm_state::active_unacknowledged: return QStringLiteral("active-unacknowledged");
    case alarm_state::active_acknowledged: return QStringLiteral("active-acknowledged");
    case alarm_state::cleared_unacknowledged: return QStringLiteral("cleared-unacknowledged");
    }
    return QString();
}

} // namespace kestra
