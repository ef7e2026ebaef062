/*
 * Builds a second store on the same file for [Storage], because ini reads only the station's own
 * section.
 */
#include "config/storage_settings.h"
#include "config/ini_store.h"
#include "config/section_count.h"

namespace kestra {

storage_settings read_storage_settings(const ini_store& ini)
{
    const ini_store section(ini.file_path(), QString::fromLatin1(storage_section));
    storage_settings settings;
    read_count(section, storage_section, "min_free_mb", settings.min_free_mb);
    read_count(section, storage_section, "keep_days", settings.keep_days);
    return settings;
}

} // namespace kestra
