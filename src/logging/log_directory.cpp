/*
 * Builds the log directory of sensor system n from its logpath and location settings, resolved
 * against the working directory.
 */
#include "logging/log_directory.h"
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "config/working_dir_path.h"
#include "logging/event_file.h"
#include "logging/log_naming.h"

namespace kestra {

QString log_directory(const ini_store& ini, int n)
{
    const QString location = ini.read_setting(sensor_key("location", n));
    // logpath and location are joined with no separator added.
    const QString directory = ini.read_setting(sensor_key("logpath", n)) + location;
    if (is_foreign_path(directory) || !is_usable_location(location))
        return {};
    return working_dir_path(ini, directory);
}

} // namespace kestra
