#pragma once
#include "access/access_control.h"
#include "alarms/alarm_list.h"
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "config/storage_settings.h"
#include "channel/polar_evaluator.h"
#include "config/password.h"
#include "platform/clock_judge.h"
#include "gateway/modbus_gateway.h"
#include "link/evaluator_link.h"
#include "logging/chart_presentation.h"
#include "logging/event_file.h"
#include "logging/log_retention.h"
#include "platform/file_syncer.h"
#include "logging/measurement_log.h"
#include "logging/storage_watch.h"
#include "platform/line_read_pacer.h"
#include "platform/loop_lag_probe.h"
#include "station/channel_control.h"
#include "station/channel_hardware.h"
#include "station/link_panel_reports.h"
#include "station/menu_model.h"
#include "station/mqtt_feed.h"
#include "station/panel_model.h"
#include "station/panel_refresh.h"
#include "station/status_text.h"
#include "station/web_view.h"
#include "web/web_feed.h"
#include "web/web_server.h"
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace kestra {

class alarm_journal;
class clock;
class mqtt_publisher;
class operator_prompts;
class serial_port;

// Makes the serial port object of a panel slot 0..5. The default opens real devices through
// the COM<n> keys of the settings file; tests inject fakes.
using serial_port_factory = std::function<std::unique_ptr<serial_port>(int slot)>;

// The station core: owns the six channel records, the settings, the event file and the status
// text, the six serial ports with their watchdog and poll timers, the Evaluator link and the
// panel models, and runs start-up and shutdown. The same core runs with windows and headless.
class station : public QObject, public channel_hardware {
    Q_OBJECT
public:
    static constexpr int watchdog_interval_ms = 3000;
    // A port whose device went away is tried again at this interval while its channel is started.
    static constexpr int reopen_interval_ms = 3000;

    // The window's part of the start-up, between the settings and the event file: the screen
    // check (false ends the start-up: start and stop event, then the process ends) and the
    // panels; and the caption after the automatic start.
    struct start_up_hooks {
        std::function<bool()> screen_check;
        std::function<void()> panels;
        std::function<void()> caption;
    };

    // working_dir holds Kestra-Logger.ini.
    station(const QString& working_dir, const clock& clk, operator_prompts& prompts, QObject* parent = nullptr,
            serial_port_factory ports = {});
    ~station() override;

    // Returns false when the start-up ended the station (screen check cancelled).
    bool start_up(const start_up_hooks& hooks = {});
    // SIGHUP under the service manager: takes the settings that change nothing already open
    // ([Storage] min_free_mb and keep_days, [Alarms] call_after_s) from the file again and says
    // so in a status line; everything else waits for the next start.
    void reload_settings();

    // The close request: writes the stop event; returns true when the process may end now.
    // A stop signal from the operating system is a confirmed stop: it asks nobody. Once the
    // station is ending, further requests change nothing; while the stop password is asked, a
    // request from the system ends the station without a second stop event.
    bool request_close(bool confirmed_by_system = false);
    bool ending() const { return ending_; }

    // Serial port of slot i: open with com_ports[i] and the serial settings (1 when any step
    // failed, 0 otherwise), close when open.
    int open_port(int i) override;
    void close_port(int i) override;

    // Receive watchdog of slot i: arm (3000 ms, enabled) and disarm; every complete frame
    // re-arms it. watchdog_tick is what its timer calls.
    void arm_watchdog(int i) override;
    void disarm_watchdog(int i) override;
    bool watchdog_armed(int i) const;
    void watchdog_tick(int c);

    // Poll timer of slot i: given update_period but left disabled; nothing enables it.
    void prepare_poll_timer(int i) override;
    void stop_poll_timer(int i) override;
    bool poll_timer_active(int i) const;
    int poll_timer_interval(int i) const;
    // What the poll timer would do on a tick: the next request of the poll cycle to slot c.
    void poll_tick(int c);

    // The reopen timer's tick after a device loss: tries to open the port again while the
    // channel is started; stops when the port is open for the channel or the channel stopped.
    // A port that a command opened for its write meanwhile is kept open for the channel.
    void reopen_tick(int c);
    bool reopen_pending(int c) const;

    // Commands to an Evaluator (":8009" restart of the alarm inhibit time).
    void send_command(const QByteArray& command, int channel) { link_.send_command(command, channel); }

    // The chart refresh (Timer_chart_upd, every update_period while a channel is started).
    void start_chart_timer() override;
    void stop_chart_timer() override;
    bool chart_timer_active() const { return chart_timer_.isActive(); }
    void chart_refresh_tick();

    // The operator restarts the alarm inhibit time of slot i.
    void restart_alarm_inhibit(int i);
    // Label4 double-clicked: thermosignal or effective thermosignal on the digits; returns
    // whether the effective one is shown now.
    bool toggle_thermo_display(int i);
    // The free-space watch on the log and event directories ([Storage] min_free_mb): a warning
    // status line and event at most once an hour. Its timer calls this every storage_check_ms.
    static constexpr int storage_check_ms = 60000;
    void storage_tick();
    const storage_settings& storage() const { return storage_; }
    // The log retention ([Storage] keep_days): at start-up and then once a day, whether or not a
    // channel logs. Its timer calls this every retention_interval_ms.
    static constexpr int retention_interval_ms = 24 * 3600 * 1000;
    void retention_tick();
    // The wall clock against the monotonic one: a step is a status line and an event, and
    // everything keeping time hears it (judge().add_listener). Its timer calls this every
    // clock_check_ms.
    static constexpr int clock_check_ms = 1000;
    void clock_check_tick() { judge_.check(); }
    // The open logs and the event file go to the disk once a second, on the syncer's thread:
    // a power cut loses at most the last second or two of lines. Its timer calls this every
    // file_sync_ms.
    static constexpr int file_sync_ms = 1000;
    void file_sync_tick();
    clock_judge& judge() { return judge_; }
    // Every alarm of every system with its state; its timer calls alarm_tick every
    // alarm_list::tick_ms for the re-sound and the engineer call.
    alarm_list& alarms() { return alarms_; }
    void alarm_tick() { alarms_.tick(); }

    // The time range applies to all six charts and to the log headers.
    void set_chart_span_days(double days) { charts_.set_time_span(days); }

    const ini_store& ini() const { return ini_; }
    station_settings& settings() { return settings_; }
    station_globals& globals() { return globals_; }
    sensor_channel_table& channels() { return channels_; }
    event_file& events() { return events_; }
    status_text& status() { return status_; }
    station_panels& panels() { return panels_; }
    evaluator_link& link() { return link_; }
    serial_port& port(int i);
    const clock& clk() const { return clock_; }
    operator_prompts& prompts() { return prompts_; }
    menu_model& menus() { return menus_; }
    channel_control& control() { return control_; }
    measurement_log& logs() { return log_; }
    polar_evaluator& evaluator() { return evaluator_; }
    modbus_gateway& gateway() { return gateway_; }
    protected_stop& stop_logic() { return stop_logic_; }
    chart_presentation_table& charts() { return charts_; }
    // The MQTT publisher; null while [MQTT] is not enabled.
    mqtt_publisher* publisher() { return publisher_.get(); }
    // The alarm journal ([Alarms] journal_file, alarm_journal.db in the working directory by
    // default); null before the start-up.
    alarm_journal* journal() { return journal_.get(); }
    // The browser view; null while [Web] is not enabled or could not listen.
    web_server* web() { return web_server_.get(); }
    web_feed* web_updates() { return web_feed_.get(); }
    // Users, roles and logins; without a users file everything is open as before accounts.
    access_control& access() { return *access_; }
    // How late the event loop runs its timers, measured from the start-up on.
    const loop_lag_probe& loop_lag() const { return lag_probe_; }

signals:
    // One sample for the trend chart of a started slot, at a chart refresh tick.
    void chart_sample_ready(int slot, const kestra::chart_sample& sample);
    // The panel model of a slot changed (panels().at(slot) has `changed` set).
    void panel_changed(int slot);
    // The shared status bar text changed.
    void status_bar_changed();
    // What the menus show changed (menus()).
    void menus_changed();

private:
    void warn_about_settings_file();
    void trace_lag_summary();
    void tell_fresh_settings();
    void warn_if_logs_shared();
    // A status line, and an event line unless the event file is what cannot be written.
    void tell_storage(const QString& text, bool as_event);
    QStringList watched_directories() const;
    void start_publishing();
    void open_alarm_journal();
    void start_web();
    void start_access();
    // The call's status and event line, its register and its retained message.
    void tell_engineer_call(bool on);
    void on_device_lost(int c);
    void reopened(int c, QTimer& reopen_timer);
    void wire_ports(serial_port_factory factory);
    QTimer& timer(std::array<QTimer, channel_count>& timers, int i);

    const clock& clock_;
    clock_judge judge_;
    operator_prompts& prompts_;
    ini_store ini_;
    station_settings settings_;
    station_globals globals_;
    sensor_channel_table channels_;
    event_file events_;
    status_text status_;
    station_panels panels_;
    link_panel_reports link_reports_;
    chart_presentation_table charts_;
    measurement_log log_;
    polar_evaluator evaluator_;
    mqtt_feed feed_;
    evaluator_link link_;
    alarm_list alarms_;
    QTimer alarm_timer_;
    menu_model menus_;
    protected_stop stop_logic_;
    std::unique_ptr<access_control> access_;
    QTimer access_idle_timer_;
    QTimer users_file_timer_;
    channel_control control_;
    modbus_gateway gateway_;
    QString working_dir_;
    std::unique_ptr<mqtt_publisher> publisher_;
    std::unique_ptr<alarm_journal> journal_;
    QTimer chart_timer_;
    storage_settings storage_;
    storage_watch storage_watch_;
    QTimer storage_timer_;
    QTimer file_sync_timer_;
    file_syncer syncer_;
    log_retention retention_;
    QTimer retention_timer_;
    QTimer clock_check_timer_;
    // Shared by the six lines so busy lines are read on one wake-up; outlives the ports.
    line_read_pacer read_pacer_;
    std::array<std::unique_ptr<serial_port>, channel_count> ports_;
    std::array<QTimer, channel_count> watchdogs_;
    std::array<QTimer, channel_count> poll_timers_;
    std::array<QTimer, channel_count> reopen_timers_;
    loop_lag_probe lag_probe_;
    int poll_step_ = 0;
    bool ending_ = false;
    bool asking_stop_ = false;
    // Last, so the view ends first: its sockets and streams read everything above.
    std::unique_ptr<web_view> web_view_;
    std::unique_ptr<web_feed> web_feed_;
    std::unique_ptr<web_server> web_server_;
};

} // namespace kestra
