/*
 * It opens a second ini_store on the same file path with the Alarms section name, and passes
 * call_after_s, preset to 180, to read_count.
 */
#include "config/alarm_settings.h"
#include "config/ini_store.h"
#include "config/section_count.h"

namespace kestra {

alarm_settings read_alarm_settings(const ini_store& ini)
{
    const ini_store section(ini.file_path(), QString::fromLatin1(alarm_section));
    alarm_settings settings;
    read_count(section, alarm_section, "call_after_s", settings.call_after_s);
    return settings;
}

} // namespace kestra
