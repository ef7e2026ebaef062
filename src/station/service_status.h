#pragma once
#include "channel/station_globals.h"
#include <QString>

namespace kestra {

// The one status line the service manager shows for the station (systemctl status): how many of
// the configured systems are logging, and what it waits for while none is.
QString service_status_text(const station_globals& globals);

} // namespace kestra
