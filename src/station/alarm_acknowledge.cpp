/*
 * The operator's confirmation of the main alarm: one time-stamped status line and the alarm window
 * flag cleared.
 */
#include "station/alarm_acknowledge.h"
#include "channel/station_globals.h"
#include "platform/clock.h"
#include "station/status_text.h"

namespace kestra {

void acknowledge_main_alarm(station_globals& globals, status_text& status, const clock& clk)
{
    status.append_stamped(clk, QStringLiteral("Mainalarm confirmed by operator!"));
    globals.alarm_window_open = false;
}

} // namespace kestra
