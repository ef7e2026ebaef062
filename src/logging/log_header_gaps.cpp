/*
 * Lists what a header read back lacks compared with a complete station header, and recovers the
 * log period from a file name when the header was cut before it. missing_header_parts only queries
 * the lookups of log_header_info, while take_period_from_name writes log_date, and log_hour when
 * the name holds one, into the same structure.
 */
#include "logging/log_header_gaps.h"
#include <QRegularExpression>

namespace kestra {

QStringList missing_header_parts(const log_header_info& h)
{
    QStringList missing;
    if (!h.log_date.isValid())
        missing << QStringLiteral("LOGDATE");
    // Tags are checked in this fixed order, so the result follows header order, and each absent
    // tag is named once.
    for (const char* tag : {"ENGINETYPE", "CYLCONF", "NUMZYL", "TSTTIME", "TSTLEN", "FWVERS", "EVASNR", "ALARMLEVEL",
                            "PREALARMLEVEL", "OVERSPEED", "RATEDSPEED", "FIRINGORDER", "FIRINGANGLE"})
        if (!h.parameter(QString::fromLatin1(tag)))
            missing << QString::fromLatin1(tag);
    for (int t = 1; t <= 8; ++t)
        if (!h.entry_type(QStringLiteral("T%1").arg(t)))
            missing << QStringLiteral("entry type T%1").arg(t);
    for (const char* record : {"REC1", "REC2", "REC3"})
        if (!h.record_structure(QString::fromLatin1(record)))
            missing << QStringLiteral("STRUCTURE of ") + QString::fromLatin1(record);
    return missing;
}

bool take_period_from_name(log_header_info& h, const QString& file_name)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\d{8})(\\d{2})?Or_"));
    const QRegularExpressionMatch m = stamp.match(file_name);
    if (!m.hasMatch())
        return false;
    const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
    // The regular expression allows only two digits here, so only values above 23 need rejecting.
    // Eight digits before "Or_" leave hour at -1 and log_hour untouched, while ten digits ending
    // in 14 give hour 14.
    const int hour = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
    // Nothing is written before this check, so a name with an impossible day, such as month 13,
    // returns false and leaves the header as it was.
    if (!day.isValid() || hour > 23)
        return false;
    h.log_date = day;
    if (hour >= 0)
        h.log_hour = hour;
    return true;
}

} // namespace kestra
