#pragma once
#include <QString>

namespace kestra {

// What an event file line says, for a receiver that wants fields instead of the line:
// "##;12-13-2026;14:03:27;SRE 2 Measure started " is system 2, kind "channel", text
// "SRE 2 Measure started". kind is one of "station" (no system: start, stop, clock, storage,
// engineer call, broker), "link" (Evaluator connected or lost), "channel" (measure started or
// stopped), "inhibit" (alarm inhibit on, off or restarted), "storage" (a system's log cannot be written)
// and "status" (every other change an Evaluator reports: alarms and faults).
struct event_fields {
    int system = 0; // 1..6; 0 for the station as a whole
    QString kind;
    QString text;
};

event_fields parse_event_line(const QString& line);

} // namespace kestra
