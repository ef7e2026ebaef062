/*
 * Builds a measurement log's file name from a time, a logging mode and a system's location, and
 * checks whether a location can safely stand in a path.
 */
#include "logging/log_naming.h"

namespace kestra {

namespace {
// Pads on the left with zeros, so digits(7, 2) gives "07"; a value with more digits than width is
// kept whole, not cut.
QString digits(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }
} // namespace

QString log_period_stamp(const QDateTime& t, int16_t log_mode)
{
    const QDate d = t.date();
    // For 2019-06-25 14:03 this gives "20190625", or "2019062514" in hourly mode.
    QString stamp = digits(d.year(), 4) + digits(d.month(), 2) + digits(d.day(), 2);
    if (log_mode == log_mode_hourly)
        stamp += digits(t.time().hour(), 2);
    return stamp;
}

QString log_file_name(const QString& period_stamp, const QString& label)
{
    return period_stamp + QStringLiteral("Or_") + label + QStringLiteral(".xlg");
}

QString log_label(const QString& location, int n)
{
    return location.isEmpty() ? QStringLiteral("Sensor") + QString::number(n) : location;
}

bool is_usable_location(const QString& location)
{
    // Only these exact names are refused; ".x" or "a..b" pass, since they hold no separator.
    if (location == QStringLiteral(".") || location == QStringLiteral(".."))
        return false;
    for (const QChar c : location)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    return true;
}

} // namespace kestra
