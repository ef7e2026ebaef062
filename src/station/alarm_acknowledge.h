#pragma once

namespace kestra {

class clock;
class status_text;
struct station_globals;

// The operator confirmed the alarm window (button or close box): one status line, the window
// counts as closed. The latched alarms stay latched, so a standing alarm is not announced again.
void acknowledge_main_alarm(station_globals& globals, status_text& status, const clock& clk);

} // namespace kestra
