#pragma once
#include <QString>

namespace kestra {

class ini_store;

// Where the measurement logs of sensor system n (1..6) go, as createlog places them: logpath n
// followed by location n, in the working directory when relative. Empty when the settings name
// no place on this machine (a Windows path) or a location that cannot name a log file.
QString log_directory(const ini_store& ini, int n);

} // namespace kestra
