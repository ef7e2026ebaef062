#include "station/alarm_acknowledge.h"
#include "channel/station_globals.h"
#include "platform/clock.h"
#include "station/status_text.h"

namespace kestra {

void acknowledge_main_alarm(station_globals& globals, status_text& status, const clock& clk)
{
    const QDateTime now = clk.now();
    status.append_line(date_text(now) + QLatin1Char(' ') + time_text(now) + QStringLiteral(" Mainalarm confirmed by operator!"));
    globals.alarm_window_open = false;
}

} // namespace kestra
