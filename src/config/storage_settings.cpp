#include "config/storage_settings.h"
#include "config/ini_store.h"
#include "platform/trace.h"
#include <limits>

namespace kestra {

namespace {
template <typename T>
void read_count(const ini_store& section, const char* key, T& value)
{
    const QString text = section.read_setting(QString::fromLatin1(key));
    if (text.isEmpty())
        return;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < 0 || number > std::numeric_limits<T>::max()) {
        trace_line(QStringLiteral("[Storage] ") + QString::fromLatin1(key) + QStringLiteral("=") + text
                   + QStringLiteral(" is not a whole number of 0 or more; ") + QString::number(value) + QStringLiteral(" is used"));
        return;
    }
    value = static_cast<T>(number);
}
} // namespace

storage_settings read_storage_settings(const ini_store& ini)
{
    const ini_store section(ini.file_path(), QString::fromLatin1(storage_section));
    storage_settings settings;
    read_count(section, "min_free_mb", settings.min_free_mb);
    read_count(section, "keep_days", settings.keep_days);
    return settings;
}

} // namespace kestra
