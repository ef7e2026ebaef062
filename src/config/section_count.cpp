/*
 * Reads one key as a non-negative whole number no greater than max, and changes value only on
 * success.
 */
#include "config/section_count.h"
#include "config/ini_store.h"
#include "platform/trace.h"

namespace kestra {

bool read_section_count(const ini_store& section, const char* section_name, const char* key, qlonglong max, qlonglong& value)
{
    const QString text = section.read_setting(QString::fromLatin1(key));
    // A missing key or an empty value returns false without a trace.
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // Texts such as "12abc", "-1" or anything above max are traced along with the value that stays
    // in use.
    if (!ok || number < 0 || number > max) {
        trace_line(QLatin1Char('[') + QString::fromLatin1(section_name) + QStringLiteral("] ") + QString::fromLatin1(key)
                   + QStringLiteral("=") + text + QStringLiteral(" is not a whole number of 0 or more; ")
                   + QString::number(value) + QStringLiteral(" is used"));
        return false;
    }
    value = number;
    return true;
}

} // namespace kestra
