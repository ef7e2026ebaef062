#pragma once

namespace kestra {

class ini_store;

// The [Alarms] section of the settings file; a file without it keeps the defaults.
struct alarm_settings {
    // An alarm nobody acknowledged for this many seconds calls the engineers; 0 never calls.
    int call_after_s = 180;
};

inline constexpr char alarm_section[] = "Alarms";

// Reads [Alarms] of the settings file that ini names; a value that is not a whole number of 0 or
// more keeps its default and is traced.
alarm_settings read_alarm_settings(const ini_store& ini);

} // namespace kestra
