#include "station/service_status.h"
#include <algorithm>

namespace kestra {

QString service_status_text(const station_globals& globals)
{
    const int configured = std::clamp<int>(globals.sensor_count, 0, channel_count);
    int logging = 0;
    for (int c = 0; c < configured; ++c)
        logging += globals.channel_started[c] ? 1 : 0;
    return QString::number(logging) + QStringLiteral(" of ") + QString::number(configured)
           + (configured == 1 ? QStringLiteral(" system logging") : QStringLiteral(" systems logging"));
}

} // namespace kestra
