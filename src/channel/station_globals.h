#pragma once
#include "channel/sensor_channel.h"
#include "platform/com_port_map.h"
#include <QString>
#include <QVector>
#include <cstdint>

namespace kestra {

// The global values beside the channel table. Configuration read from the settings file lives
// in station_settings; these are the run-time values every subsystem shares.
struct station_globals {
    int16_t sensor_count = 0;                 // 0..6; every consumer is safe with 0
    channel_array<int16_t> com_ports;         // port number n of "COM" + n per channel
    QString serial_settings = QStringLiteral("38400,n,8,1");
    int16_t update_period = 0;                // ms; 0 or less means the timers stay off
    channel_array<bool> channel_started;
    bool logging_active = false;
    channel_array<bool> alarm_latched;
    bool alarm_window_open = false;
    bool engineer_call = false;               // an alarm waited too long for its acknowledgement
    bool bar_window_open = false;
    bool thermo_bar_window_open = false;
    bool polar_window_open = false;
    int16_t bar_sensor = 0;                   // 1..6, 0 while the window is closed
    int16_t thermo_bar_sensor = 0;
    int16_t polar_sensor = 0;
    QVector<discovered_port> serial_port_list; // by number, ascending; built once at start-up
};

} // namespace kestra
