#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include <QString>

namespace kestra {

class channel_hardware;
class channel_log;
class clock;
class event_file;
class operator_prompts;
class status_text;
struct menu_model;

// Starting and stopping the sensor systems: all at once (startstop) or one by one
// (start_channel), with their captions, status lines, event lines, the port-failure path and the
// protected stop.
class channel_control {
public:
    struct parts {
        station_globals& globals;
        sensor_channel_table& channels;
        menu_model& menus;
        status_text& status;
        event_file& events;
        channel_log& logs;
        channel_hardware& hardware;
        operator_prompts& prompts;
        const clock& clk;
    };
    explicit channel_control(parts p) : p_(p) {}

    // The menu commands.
    void startstop();
    void start_channel(int i);

    void start_log();
    void start_log_ch(int i);
    void stop_log();
    void stop_log_ch(int i);

    bool chart_timer_running() const { return chart_timer_running_; }

private:
    bool any_started() const;
    bool protected_stop_confirmed();
    void no_sensor_message();
    // Steps shared by start all and start one; false when the port failed.
    bool start_slot(int i);
    // Steps shared by stop all and stop one.
    void stop_slot(int i);
    void report(int i, const char* what);
    void start_chart_timer();
    void stop_chart_timer();

    parts p_;
    bool chart_timer_running_ = false;
};

} // namespace kestra
