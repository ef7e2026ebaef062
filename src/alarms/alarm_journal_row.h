#pragma once
#include "alarms/alarm_transition.h"
#include <QList>
#include <QString>
#include <optional>

namespace kestra {

// One line of the alarm journal as it is read back: the state as its stable name, the local time
// as it was written (the offset of that instant, whatever the zone says now).
struct alarm_journal_row {
    qint64 utc_ms = 0;
    QString local_time; // "2026-12-13T19:04:05.120+01:00"
    int system = 0;
    QString location;
    QString alarm_id;
    QString text;
    QString state;
    QString by;
};

// Which rows a query returns, oldest first. Both ends of the range are included; an empty
// alarm id or system 0 means every one.
struct alarm_journal_filter {
    std::optional<qint64> from_utc_ms;
    std::optional<qint64> to_utc_ms;
    int system = 0;
    QString alarm_id;
    // At most this many rows (the first ones in time); 0: all.
    int limit = 0;
};

// "2026-12-13T19:04:05.120+01:00": the instant as the clock on the wall showed it then.
QString alarm_local_time_text(qint64 utc_ms, int utc_offset_s);

alarm_journal_row journal_row_of(const alarm_transition& t);

} // namespace kestra
