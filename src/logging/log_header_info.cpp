/*
 * Gives lookups and derived values over a parsed header. Tags, entry types and record layouts are
 * found by scanning in file order, so the first match wins when a tag repeats. location,
 * period_start and period_text derive only from log_name, log_date and log_hour.
 */
#include "logging/log_header_info.h"

namespace kestra {

std::optional<QString> log_header_info::parameter(const QString& tag) const
{
    for (const auto& [name, value] : parameters)
        if (name == tag)
            return value;
    return std::nullopt;
}

const log_entry_type* log_header_info::entry_type(const QString& tag) const
{
    for (const log_entry_type& t : entry_types)
        if (t.tag == tag)
            return &t;
    return nullptr;
}

const log_structure* log_header_info::record_structure(const QString& record) const
{
    for (const log_structure& s : structure)
        if (s.record == record)
            return &s;
    return nullptr;
}

QString log_header_info::location() const
{
    QString name = log_name;
    // Only the first "Or_" counts, and a name without it is kept whole. A ".xlg" ending in any
    // case is then chopped, so "<stamp>Or_Engine2.XLG" gives "Engine2".
    const qsizetype marker = name.indexOf(QStringLiteral("Or_"));
    if (marker >= 0)
        name = name.mid(marker + 3);
    if (name.endsWith(QStringLiteral(".xlg"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

log_time log_header_info::period_start() const
{
    using namespace std::chrono;
    // log_date must be valid here. An hourly log with log_hour 14 starts at 14:00 local time of
    // its day, and a daily one starts at midnight.
    const local_days midnight{year{log_date.year()} / month{unsigned(log_date.month())} / day{unsigned(log_date.day())}};
    return midnight + hours{log_hour.value_or(0)};
}

QString log_header_info::period_text() const
{
    QString text = log_date.toString(Qt::ISODate);
    if (log_hour)
        text += QStringLiteral(" %1:00").arg(*log_hour, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace kestra
