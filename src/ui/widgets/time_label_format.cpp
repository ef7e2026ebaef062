/*
 * Formats a date-time by walking the pattern in runs of one repeated letter, ignoring case; each
 * run produces one field or is copied as it stands.
 */
#include "ui/widgets/time_label_format.h"

namespace kestra::ui {

namespace {
QString number(int value, qsizetype width)
{
    // The number is padded with zeros to the width; a longer number is left whole, not cut.
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}
} // namespace

QString format_time_label(const QDateTime& time, const QString& format)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i].toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        // Any run of two or more letters gives two digits, so "hhh" prints the same as "hh".
        const qsizetype width = run >= 2 ? 2 : 1;
        switch (c.unicode()) {
        case 'd': out += number(date.day(), width); break;
        case 'm': out += number(date.month(), width); break;
        case 'h': out += number(clock.hour(), width); break;
        case 'n': out += number(clock.minute(), width); break;
        case 's': out += number(clock.second(), width); break;
        // Four or more y's print the full year in four places; shorter runs print the year modulo
        // 100 in two digits.
        case 'y': out += run >= 4 ? number(date.year(), 4) : number(date.year() % 100, 2); break;
        default: out += format.mid(i, run); break;
        }
        i += run;
    }
    return out;
}

} // namespace kestra::ui
