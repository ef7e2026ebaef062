#include "alarms/alarm_journal_row.h"
#include <QDateTime>

namespace kestra {

QString alarm_local_time_text(qint64 utc_ms, int utc_offset_s)
{
    QString text = QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::OffsetFromUTC, utc_offset_s)
                       .toString(Qt::ISODateWithMs);
    // Qt writes UTC as "Z"; the journal always names the offset, so every row reads alike.
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QStringLiteral("+00:00");
    }
    return text;
}

alarm_journal_row journal_row_of(const alarm_transition& t)
{
    return alarm_journal_row{t.utc_ms, alarm_local_time_text(t.utc_ms, t.utc_offset_s), t.system, t.location,
                             t.alarm_id, t.text, alarm_state_name(t.state), t.by};
}

} // namespace kestra
