/*
 * Builds the station's one-line service status from the globals: the configured system count,
 * clamped into 0..channel_count, against how many of those channels are started, with a hint at
 * what the station waits for when nothing is configured or nothing logs.
 */
#include "station/service_status.h"
#include "config/ini_store.h"
#include <algorithm>

namespace kestra {

QString service_status_text(const station_globals& globals)
{
    // A negative sensor_count reads as 0. For example, a count of 3 with channels 0 and 2 started
    // gives "2 of 3 systems logging".
    const int configured = std::clamp<int>(globals.sensor_count, 0, channel_count);
    // "0 of 0" tells an operator nothing: say what the station waits for.
    if (configured == 0)
        return QStringLiteral("no system configured: waiting for max_sensors and COM<n> in ") + settings_file_name();
    int logging = 0;
    for (int c = 0; c < configured; ++c)
        logging += globals.channel_started[c] ? 1 : 0;
    const QString count = QString::number(logging) + QStringLiteral(" of ") + QString::number(configured)
                          + (configured == 1 ? QStringLiteral(" system logging") : QStringLiteral(" systems logging"));
    if (logging == 0)
        return count + QStringLiteral(": waiting for a start (autostart=1, --start-all or Start)");
    return count;
}

} // namespace kestra
