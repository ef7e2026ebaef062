#pragma once
#include <QString>

namespace kestra {

class ini_store;

// A relative path in the settings (logpath n, evtpath, the log folder named after a location)
// names a place in the station's working directory, the directory of its settings file, never
// in the process's current directory: a station started from elsewhere, as a service or by a
// test, writes where its settings are. An absolute path stays as it is.
QString working_dir_path(const ini_store& ini, const QString& path);

} // namespace kestra
