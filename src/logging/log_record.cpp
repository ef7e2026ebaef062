/*
 * Converts between log_time, Qt date-times and ISO text, and names each kind of body line.
 */
#include "logging/log_record.h"

namespace kestra {

const char* log_line_kind_name(log_line_kind kind)
{
    switch (kind) {
    case log_line_kind::linear:
        return "REC1";
    case log_line_kind::thermo_curve:
        return "REC2";
    case log_line_kind::angular_curve:
        return "REC3";
    case log_line_kind::comment:
        return "comment";
    case log_line_kind::marker:
        return "marker";
    }
    // Reached only for a value outside the enumerators, such as a byte cast to the enum.
    return "?";
}

QDateTime to_qdatetime(log_time t)
{
    using namespace std::chrono;
    // floor rather than truncation, so a time before the epoch still falls on its own day.
    const local_days day = floor<days>(t);
    const year_month_day ymd{day};
    // Seconds since midnight, 0..86399: 14:03:27 gives 50607, which splits back into 14, 3 and 27.
    const auto seconds_of_day = static_cast<int>((t - day).count());
    return QDateTime(QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
                     QTime(seconds_of_day / 3600, seconds_of_day / 60 % 60, seconds_of_day % 60));
}

log_time to_log_time(const QDateTime& t)
{
    using namespace std::chrono;
    const QDate d = t.date();
    const local_days midnight{year{d.year()} / month{unsigned(d.month())} / day{unsigned(d.day())}};
    // Milliseconds are dropped by integer division, so 14:03:27.900 becomes 14:03:27; only the
    // date and time fields are read.
    return midnight + seconds{t.time().msecsSinceStartOfDay() / 1000};
}

QString iso_text(log_time t)
{
    return to_qdatetime(t).toString(Qt::ISODate);
}

} // namespace kestra
