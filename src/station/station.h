#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "link/evaluator_link.h"
#include "logging/event_file.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace kestra {

class clock;
class operator_prompts;
class serial_port;

// Makes the serial port object of a panel slot 0..5. The default opens real devices through
// the COM<n> keys of the settings file; tests inject fakes.
using serial_port_factory = std::function<std::unique_ptr<serial_port>(int slot)>;

// The station core: owns the six channel records, the settings, the event file and the status
// text, the six serial ports with their watchdog and poll timers, the Evaluator link and the
// panel models, and runs start-up and shutdown. The same core runs with windows and headless.
class station : public QObject {
    Q_OBJECT
public:
    static constexpr int watchdog_interval_ms = 3000;
    // A port whose device went away is tried again at this interval while its channel is started.
    static constexpr int reopen_interval_ms = 2000;

    // working_dir holds Kestra-Logger.ini.
    station(const QString& working_dir, const clock& clk, operator_prompts& prompts, QObject* parent = nullptr,
            serial_port_factory ports = {});
    ~station() override;

    void start_up();

    // The close request: writes the stop event; returns true when the process may end now.
    bool request_close();

    // Serial port of slot i: open with com_ports[i] and the serial settings (1 when any step
    // failed, 0 otherwise), close when open.
    int open_port(int i);
    void close_port(int i);

    // Receive watchdog of slot i: arm (3000 ms, enabled) and disarm; every complete frame
    // re-arms it. watchdog_tick is what its timer calls.
    void arm_watchdog(int i);
    void disarm_watchdog(int i);
    bool watchdog_armed(int i) const;
    void watchdog_tick(int c);

    // Poll timer of slot i: given update_period but left disabled; nothing enables it.
    void prepare_poll_timer(int i);
    void stop_poll_timer(int i);
    bool poll_timer_active(int i) const;
    int poll_timer_interval(int i) const;
    // What the poll timer would do on a tick: the next request of the poll cycle to slot c.
    void poll_tick(int c);

    // The reopen timer's tick after a device loss: tries to open the port again while the
    // channel is started; stops when the port is open or the channel stopped.
    void reopen_tick(int c);
    bool reopen_pending(int c) const;

    // Commands to an Evaluator (":8009" restart of the alarm inhibit time).
    void send_command(const QByteArray& command, int channel) { link_.send_command(command, channel); }

    const ini_store& ini() const { return ini_; }
    station_settings& settings() { return settings_; }
    station_globals& globals() { return globals_; }
    sensor_channel_table& channels() { return channels_; }
    event_file& events() { return events_; }
    status_text& status() { return status_; }
    station_panels& panels() { return panels_; }
    evaluator_link& link() { return link_; }
    serial_port& port(int i);

private:
    // Stand-in for the channel start until the start/stop commands exist: with autostart set,
    // opens the ports of the configured slots and arms their watchdogs.
    void start_links();
    void on_device_lost(int c);
    void wire_ports(serial_port_factory factory);
    QTimer& timer(std::array<QTimer, channel_count>& timers, int i);

    const clock& clock_;
    operator_prompts& prompts_;
    ini_store ini_;
    station_settings settings_;
    station_globals globals_;
    sensor_channel_table channels_;
    event_file events_;
    status_text status_;
    station_panels panels_;
    evaluator_link link_;
    std::array<std::unique_ptr<serial_port>, channel_count> ports_;
    std::array<QTimer, channel_count> watchdogs_;
    std::array<QTimer, channel_count> poll_timers_;
    std::array<QTimer, channel_count> reopen_timers_;
    int poll_step_ = 0;
};

} // namespace kestra
