/*
 * Formats a date-time as fixed-width text built from its number fields: 25 June 2019, 14:03:27
 * gives "06-25-2019" and "14:03:27".
 */
#include "platform/clock.h"

namespace kestra {

namespace {
// Pads to at least two digits: 7 gives "07".
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
}

QString date_text(const QDateTime& t)
{
    const QDate d = t.date();
    return two(d.month()) + QLatin1Char('-') + two(d.day()) + QLatin1Char('-')
        + QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

QString time_text(const QDateTime& t)
{
    const QTime tm = t.time();
    return two(tm.hour()) + QLatin1Char(':') + two(tm.minute()) + QLatin1Char(':') + two(tm.second());
}

} // namespace kestra
