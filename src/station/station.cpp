/*
 * Assembles the logging station: one object owns the settings store, the channel records and
 * globals, the log and event files, the evaluator, the serial link, the alarm list, the Modbus
 * gateway, optional MQTT and web front ends, and the access control. The constructor only builds
 * and wires the parts, and start_up must follow to read the settings, open the files and start the
 * timers. Each channel has a serial port with a receive watchdog, a poll timer and a reopen timer,
 * and all of them are reached through index-checked helpers. A clock step, an alarm transition or
 * a storage warning fans out to the trace, the status line, the event file and any front ends that
 * are running.
 */
#include "station/station.h"
#include "alarms/alarm_journal.h"
#include "alarms/engineer_call_text.h"
#include "config/alarm_settings.h"
#include "config/com_port_keys.h"
#include "config/number_text.h"
#include "logging/log_directory.h"
#include "logging/log_naming.h"
#include "logging/shared_log_file.h"
#include "mqtt/mqtt_payloads.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "platform/clock.h"
#include "platform/com_port_map.h"
#include "platform/operator_prompts.h"
#include "platform/qt_serial_port.h"
#include "platform/serial_port_discovery.h"
#include "platform/trace.h"
#include "station/settings_io.h"
#include "access/security_settings.h"
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace kestra {

// Most parts take references to other members (log_ takes ini_, settings_, globals_ and channels_,
// and feed_ takes log_ and evaluator_). Members are built in declaration order, so a referenced
// member must be declared before the member that uses it.
station::station(const QString& working_dir, const clock& clk, operator_prompts& prompts, QObject* parent,
                 serial_port_factory ports)
    : QObject(parent),
      clock_(clk),
      judge_(clk),
      prompts_(prompts),
      ini_(QDir(working_dir).filePath(settings_file_name()), QString::fromLatin1(application_title)),
      events_(clk, prompts),
      link_reports_(panels_, status_, clk),
      log_(ini_, settings_, globals_, channels_, clk, charts_),
      evaluator_(channels_, globals_, settings_),
      feed_(log_, evaluator_, link_reports_, channels_, globals_, clk),
      link_(channels_, globals_, feed_, events_),
      alarms_(judge_),
      control_({globals_, channels_, menus_, status_, events_, feed_, *this, prompts_, clk}),
      gateway_(ini_, settings_, globals_, channels_, tick_timer::mode::qt_timer, this),
      working_dir_(working_dir),
      storage_watch_(judge_),
      retention_(judge_)
{
    // The retention state is kept in the working directory, next to the settings file.
    retention_.set_state_file(QDir(working_dir).filePath(QStringLiteral("log_retention.state")));
    // Log notices go to both the status line and the event file. Event-file notices go only to the
    // status line, so a failing event file is never asked to record its own failure.
    log_.set_notice_sink([this](const QString& text) { tell_storage(text, true); });
    events_.set_notice_sink([this](const QString& text) { tell_storage(text, false); });
    storage_timer_.setInterval(storage_check_ms);
    connect(&storage_timer_, &QTimer::timeout, this, &station::storage_tick);
    retention_timer_.setInterval(retention_interval_ms);
    connect(&retention_timer_, &QTimer::timeout, this, &station::retention_tick);
    file_sync_timer_.setInterval(file_sync_ms);
    connect(&file_sync_timer_, &QTimer::timeout, this, &station::file_sync_tick);
    clock_check_timer_.setInterval(clock_check_ms);
    connect(&clock_check_timer_, &QTimer::timeout, this, &station::clock_check_tick);
    // A clock step is dated in four places: the trace, the status line, the event file and a
    // comment in every channel's log.
    judge_.add_listener([this](const clock_step& step) {
        const QString text = clock_step_text(step);
        trace_line(text);
        status_.append_stamped(clock_, text);
        events_.write_event(events_.stamp(text));
        // In every open log too: a reader dates the lines after a set-back by it.
        for (int c = 0; c < channel_count; ++c)
            log_.write_log_comment(c, text);
    });
    // Each evaluated status reaches the alarm list under the system number counted from 1,
    // together with its connection state and location.
    connect(&link_, &evaluator_link::status_evaluated, this, [this](int c) {
        const sensor_channel& ch = channels_.at(c);
        alarms_.update(c + 1, ch.status_word1, ch.status_word2, ch.connected, ch.location);
    });
    connect(&alarms_, &alarm_list::engineer_call_changed, this, &station::tell_engineer_call);
    static_assert(modbus_gateway::data_valid_ms == watchdog_interval_ms, "data are valid as long as the watchdog waits");
    gateway_.set_monotonic_clock([this] { return clock_.monotonic_ms(); });
    connect(&gateway_, &modbus_gateway::idle_told, this, [this](const QString& reason) { status_.append_stamped(clock_, reason); });
    // Every change goes to the journal as it happens; the journal only queues it here.
    connect(&alarms_, &alarm_list::transition, this, [this](const alarm_transition& change) {
        // journal_ stays null until open_alarm_journal runs in start_up, so transitions before
        // that point are not journaled.
        if (journal_)
            journal_->append(change);
    });
    alarm_timer_.setInterval(alarm_list::tick_ms);
    connect(&alarm_timer_, &QTimer::timeout, this, &station::alarm_tick);
    // feed_ serves the link as both the channel log and the curve evaluation.
    link_.set_channel_log(&feed_);
    link_.set_curve_evaluation(&feed_);
    connect(&chart_timer_, &QTimer::timeout, this, &station::chart_refresh_tick);
    // The web feed is told first, and only while the web view runs; the window's signal is emitted
    // after it.
    panels_.on_panel_changed = [this](int slot) {
        if (web_feed_)
            web_feed_->panel_changed(slot);
        emit panel_changed(slot);
    };
    panels_.on_status_bar_changed = [this] { emit status_bar_changed(); };
    menus_.on_changed = [this] { emit menus_changed(); };
    // Ports are wired last, once link_ and gateway_ exist, because the frame hook and the port
    // signals reach both.
    wire_ports(std::move(ports));
    const auto tell_status = [this](const QString& text) { status_.append_stamped(clock_, text); };
    // The access control is given a monotonic clock, the wall clock, an event writer and a status
    // writer. Its two timers are connected here but started only in start_access.
    access_ = std::make_unique<access_control>(read_security_settings(ini_.file_path(), working_dir),
                                               access_control::hooks{[this] { return clock_.monotonic_ms(); },
                                                                     [this] { return clock_.now(); },
                                                                     [this](const QString& text) { events_.write_event(events_.stamp(text)); },
                                                                     tell_status});
    access_idle_timer_.setInterval(access_control::idle_check_ms);
    connect(&access_idle_timer_, &QTimer::timeout, access_.get(), &access_control::idle_tick);
    users_file_timer_.setInterval(access_control::users_check_ms);
    connect(&users_file_timer_, &QTimer::timeout, access_.get(), &access_control::users_file_tick);
}

station::~station()
{
    // Nothing is published from here on; what is queued waits on disk for the next run.
    feed_.set_publisher(nullptr);
    events_.set_observer({});
    publisher_.reset();
    // The ports may report while they close; nothing here may answer any more.
    for (int c = 0; c < channel_count; ++c) {
        // The link drops each port pointer before ports_ is destroyed, and the port signals no
        // longer reach this object.
        link_.set_port(c, nullptr);
        if (ports_[static_cast<size_t>(c)])
            QObject::disconnect(ports_[static_cast<size_t>(c)].get(), nullptr, this, nullptr);
    }
}

void station::wire_ports(serial_port_factory factory)
{
    // The default factory builds Qt serial ports whose COM-number-to-device lookup reads the
    // configured devices and globals_.serial_port_list when it is called, not when the port is
    // built. That list is filled only in start_up.
    if (!factory) {
        factory = [this](int) -> std::unique_ptr<serial_port> {
            return std::make_unique<qt_serial_port>([this](int n) { return com_device_path(configured_com_devices(ini_), n, globals_.serial_port_list); },
                                                    &read_pacer_);
        };
    }
    // Each channel index is captured in its lambdas so that events and timeouts reach the right
    // channel. The poll interval is left unset here; prepare_poll_timer sets it.
    for (int c = 0; c < channel_count; ++c) {
        auto& slot = ports_[static_cast<size_t>(c)];
        slot = factory(c);
        serial_port* p = slot.get();
        link_.set_port(c, p);
        connect(p, &serial_port::comm_event, this, [this, c](int code) { link_.port_event(c, code); });
        connect(p, &serial_port::device_lost, this, [this, c] { on_device_lost(c); });

        QTimer& wd = watchdogs_[static_cast<size_t>(c)];
        wd.setInterval(watchdog_interval_ms);
        connect(&wd, &QTimer::timeout, this, [this, c] { watchdog_tick(c); });

        connect(&poll_timers_[static_cast<size_t>(c)], &QTimer::timeout, this, [this, c] { poll_tick(c); });

        QTimer& reopen = reopen_timers_[static_cast<size_t>(c)];
        reopen.setInterval(reopen_interval_ms);
        connect(&reopen, &QTimer::timeout, this, [this, c] { reopen_tick(c); });
    }
    // Every complete frame starts the receive watchdog anew and makes the system's data fresh.
    link_.set_frame_hook([this](int c) {
        arm_watchdog(c);
        gateway_.frame_heard(c);
    });
}

void station::start_web()
{
    // Problems in the web settings are reported even when the web view is disabled.
    const web_settings settings = read_web_settings(ini_.file_path());
    // A refused value is said where the operator looks, not only in the trace.
    for (const QString& problem : settings.problems) {
        trace_line(QStringLiteral("Web: ") + problem);
        status_.append_stamped(clock_, problem);
        prompts_.show_message(prompt_icon::warning, QString::fromLatin1(message_title), problem);
    }
    if (!settings.enabled)
        return;
    // The order follows the dependencies: the feed draws on the view, and the server draws on
    // both.
    web_view_ = std::make_unique<web_view>(*this);
    const auto now_ms = [this] { return clock_.monotonic_ms(); };
    web_feed_ = std::make_unique<web_feed>(*web_view_, now_ms);
    web_server_ = std::make_unique<web_server>(
        settings, *web_view_, *web_feed_,
        web_server::hooks{now_ms,
                          [this](const QString& text) {
                              status_.append_stamped(clock_, text);
                              events_.write_event(events_.stamp(text));
                          },
                          [this](const QString& user, const QString& password, const QString& address,
                                 std::function<void(const login_result&)> done) {
                              // Browser logins go through the same access control as the station,
                              // under the web-view action, with the caller's address in the
                              // description.
                              access_->check(user, password, action::web_view, QStringLiteral("from %1 (browser view)").arg(address),
                                             std::move(done));
                          }});
    web_server_->set_banner(access_->settings().banner);
    connect(access_.get(), &access_control::web_sessions_end_requested, web_server_.get(),
            [this] { web_server_->end_all_sessions(QStringLiteral("every session ended by an administrator")); });
    connect(access_.get(), &access_control::users_withdrawn, web_server_.get(),
            [this](const QStringList& users) { web_server_->end_user_sessions(users, QStringLiteral("account removed or disabled")); });
    connect(&status_, &status_text::line_appended, web_feed_.get(), &web_feed::status_line);
    connect(&alarms_, &alarm_list::transition, web_feed_.get(), [this](const alarm_transition& change) { web_view_->alarm_changed(change); });
    connect(&alarms_, &alarm_list::changed, web_feed_.get(), &web_feed::alarms_changed);
    connect(&alarms_, &alarm_list::engineer_call_changed, web_feed_.get(), &web_feed::alarms_changed);
    feed_.set_curve_observer([this](int channel, bool angular) {
        if (!web_feed_)
            return;
        if (angular)
            web_feed_->bars_changed(channel);
        web_feed_->polar_changed(channel);
    });
    judge_.add_listener([this](const clock_step& step) {
        if (web_view_)
            web_view_->shift_times(step.amount_ms);
    });
    // On failure the curve observer is cleared first, so the feed stops calling into a web_feed_
    // that is being reset. The parts are then destroyed in reverse order of creation. The
    // clock-step listener stays registered but checks web_view_.
    if (!web_server_->start()) {
        status_.append_stamped(clock_, QStringLiteral("Web view could not start, see the trace"));
        feed_.set_curve_observer({});
        web_server_.reset();
        web_feed_.reset();
        web_view_.reset();
    }
}

void station::start_access()
{
    // Users come from the comma-separated users value of the web settings, with empty entries
    // skipped.
    access_->load(read_web_settings(ini_.file_path()).users.split(QLatin1Char(','), Qt::SkipEmptyParts));
    access_idle_timer_.start();
    users_file_timer_.start();
}

bool station::start_up(const start_up_hooks& hooks)
{
    trace_line(QStringLiteral("Programmstart"));
    lag_probe_.start();
    warn_about_settings_file();
    // Checked before load_settings, which may write corrected values into the file.
    const bool fresh_settings = !QFileInfo::exists(ini_.file_path());
    load_settings(ini_, settings_, globals_, channels_);
    if (fresh_settings)
        tell_fresh_settings();
    warn_if_logs_shared();
    // Read before start_publishing, which takes its free-space reserve from min_free_mb.
    storage_ = read_storage_settings(ini_);
    alarms_.set_call_after_s(read_alarm_settings(ini_).call_after_s);
    alarm_timer_.start();
    clock_check_timer_.start();
    start_publishing();
    start_web();
    stop_logic_.SetPassword(settings_.passwd);
    menus_.setup_visible = true;
    // When the screen check fails, the event file is still opened and the start recorded, so the
    // stop event written by request_close has a matching start.
    if (hooks.screen_check && !hooks.screen_check()) {
        events_.init_eventfile(ini_, settings_.eventfile_ena_active);
        events_.write_event(events_.stamp(QStringLiteral("Kestra Logger software started !")));
        request_close(true);
        return false;
    }
    // Every channel begins with an unknown evaluator mode and counts as connected. Only configured
    // channels may be started from the menu.
    for (int c = 0; c < channel_count; ++c) {
        channels_.at(c).evaluator_mode = evaluator_mode_unknown;
        channels_.at(c).connected = true;
        menus_.start_channel_enabled[c] = c < globals_.sensor_count;
    }
    menus_.mark_changed();
    if (hooks.panels)
        hooks.panels();
    // The port list and serial settings are set before autostart, which may open ports through the
    // lookup that reads this list.
    globals_.serial_port_list = list_serial_ports(configured_com_devices(ini_));
    globals_.serial_settings = QStringLiteral("38400,n,8,1");
    globals_.logging_active = false;
    events_.init_eventfile(ini_, settings_.eventfile_ena_active);
    events_.write_event(events_.stamp(QStringLiteral("Kestra Logger software started !")));
    start_access();
    open_alarm_journal();
    // Autostart runs only after the event file, the access control and the alarm journal are
    // ready.
    if (settings_.autostart_enabled)
        control_.startstop();
    if (hooks.caption)
        hooks.caption();
    gateway_.start_up();
    // Storage and retention each run once at once, then on their timers.
    storage_tick();
    storage_timer_.start();
    retention_tick();
    retention_timer_.start();
    file_sync_timer_.start();
    return true;
}

// Only the storage and alarm settings are re-read; everything else waits for a restart.
void station::reload_settings()
{
    storage_ = read_storage_settings(ini_);
    const int call_after_s = read_alarm_settings(ini_).call_after_s;
    alarms_.set_call_after_s(call_after_s);
    if (publisher_)
        publisher_->set_free_space_reserve(storage_.min_free_mb * 1024 * 1024);
    const QString text = QStringLiteral("Settings re-read from ") + QDir::toNativeSeparators(ini_.file_path())
                         + QStringLiteral(": [Storage] min_free_mb=") + QString::number(storage_.min_free_mb)
                         + QStringLiteral(" keep_days=") + QString::number(storage_.keep_days)
                         + QStringLiteral(", [Alarms] call_after_s=") + QString::number(call_after_s)
                         + QStringLiteral("; the other settings take effect at the next start");
    trace_line(text);
    status_.append_stamped(clock_, text);
    storage_tick();
    retention_tick();
}

void station::file_sync_tick()
{
    // Only files that are currently open are synced, together with the station's own event file
    // when it is not a foreign path.
    QStringList paths;
    for (int c = 0; c < channel_count; ++c)
        if (const QFile* file = log_.open_file(c))
            paths << file->fileName();
    if (events_.enabled() && !is_foreign_path(events_.path()))
        paths << events_.path();
    syncer_.sync(paths);
}

void station::retention_tick()
{
    // A keep_days of 0 or less turns retention off.
    if (storage_.keep_days <= 0)
        return;
    for (int n = 1; n <= std::min<int>(globals_.sensor_count, channel_count); ++n) {
        // Systems are numbered from 1. The label is built from the location read fresh from the
        // file, not from the channel record.
        const log_retention::outcome done =
            retention_.run(log_directory(ini_, n), log_label(ini_.read_setting(sensor_key("location", n)), n), storage_.keep_days);
        // The event file is the record of what happened: a log removed or held back is in it.
        for (const QString& notice : done.notices) {
            status_.append_stamped(clock_, notice);
            events_.write_event(events_.stamp(notice));
        }
    }
}

void station::storage_tick()
{
    // Each warning the storage watch returns is traced, shown and written as an event.
    for (const QString& warning : storage_watch_.tick(watched_directories(), storage_.min_free_mb)) {
        trace_line(warning);
        tell_storage(warning, true);
    }
}

QStringList station::watched_directories() const
{
    QStringList directories;
    // Systems sharing a directory are checked once, and systems without a directory are skipped.
    for (int n = 1; n <= std::min<int>(globals_.sensor_count, channel_count); ++n) {
        const QString directory = log_directory(ini_, n);
        if (!directory.isEmpty() && !directories.contains(directory))
            directories << directory;
    }
    if (events_.enabled() && !is_foreign_path(events_.path()))
        directories << QFileInfo(events_.path()).absolutePath();
    return directories;
}

// Status line always, event file only when as_event is set.
void station::tell_storage(const QString& text, bool as_event)
{
    status_.append_stamped(clock_, text);
    if (as_event)
        events_.write_event(events_.stamp(text));
}

void station::open_alarm_journal()
{
    // The journal file name comes from the alarm section of the settings file, or a default when
    // it is empty. QDir::filePath leaves an absolute name unchanged and places a relative one in
    // the working directory.
    QString file = ini_store(ini_.file_path(), QString::fromLatin1(alarm_section)).read_setting(QStringLiteral("journal_file"));
    if (file.isEmpty())
        file = QString::fromLatin1(alarm_journal::default_file_name);
    // A journal that cannot be used is told once, as a full disk is; the station goes on.
    journal_ = std::make_unique<alarm_journal>(QDir(working_dir_).filePath(file),
                                               [this](const QString& text) { tell_storage(text, true); });
}

void station::start_publishing()
{
    // When MQTT is disabled publisher_ stays null, and every later use of it checks for that.
    const mqtt_settings mqtt = read_mqtt_settings(ini_.file_path(), QSysInfo::machineHostName());
    if (!mqtt.enabled)
        return;
    // The broker needs the password itself, so the file holds it as typed: only its owner
    // should read it.
    if (!mqtt.password.isEmpty()
        && QFileInfo(ini_.file_path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        trace_line(QStringLiteral("MQTT: ") + QDir::toNativeSeparators(ini_.file_path())
                   + QStringLiteral(" holds the broker password and other users may read it (chmod 600 keeps it to the station)"));
    // Messages that cannot be sent wait in the mqtt-queue directory under the working directory.
    publisher_ = std::make_unique<mqtt_publisher>(mqtt, QDir(working_dir_).filePath(QStringLiteral("mqtt-queue")),
                                                  [this](const QString& text) { status_.append_stamped(clock_, text); });
    publisher_->set_event_sink([this](const QString& text) { events_.write_event(events_.stamp(text)); });
    publisher_->set_free_space_reserve(storage_.min_free_mb * 1024 * 1024);
    publisher_->set_clock(&clock_);
    publisher_->start();
    // The feed and the event observer are given the publisher only after it has started.
    feed_.set_publisher(publisher_.get());
    events_.set_observer([this](const QString& line) { publisher_->publish(mqtt_topics::events, 0, event_payload(line, clock_.now())); });
}

void station::tell_engineer_call(bool on)
{
    // The global flag is set before anyone is told, so readers of globals_ see the new state.
    globals_.engineer_call = on;
    const QString text = engineer_call_text(on, alarms_.call_after_s());
    status_.append_stamped(clock_, text);
    events_.write_event(events_.stamp(text));
    if (publisher_)
        publisher_->publish(mqtt_topics::engineer_call, 0, engineer_call_payload(on, alarms_.call_after_s(), clock_.now()));
}

void station::warn_about_settings_file()
{
    const QString reason = ini_.unreadable_reason();
    // An unreadable file gets one warning, and the encoding warning is given only when the file is
    // readable.
    if (reason.isEmpty()) {
        // Read all the same, but an editor's UTF-8 is no text the station writes.
        const QString encoding = ini_.encoding_warning();
        if (!encoding.isEmpty()) {
            trace_line(encoding);
            prompts_.show_message(prompt_icon::warning, QString::fromLatin1(message_title), encoding);
        }
        return;
    }
    const QString text = QStringLiteral("The settings file ") + QDir::toNativeSeparators(ini_.file_path())
                         + QStringLiteral(" cannot be read (") + reason
                         + QStringLiteral("). The station runs with default settings and leaves the file as it is.");
    trace_line(text);
    prompts_.show_message(prompt_icon::warning, QString::fromLatin1(message_title), text);
}

// A first start in an empty folder: the operator learns where the settings went and what they
// hold, instead of a station that logs nothing without saying why.
void station::tell_fresh_settings()
{
    // Lists what load_settings left in the file. An empty list is taken to mean the file could not
    // be written.
    QStringList written;
    for (const QString& k : ini_.keys())
        written << k + QLatin1Char('=') + ini_.read_setting(k);
    const QString file = QDir::toNativeSeparators(ini_.file_path());
    QString text = QStringLiteral("No settings file ") + settings_file_name() + QStringLiteral(" in ")
                   + QDir::toNativeSeparators(working_dir_) + QStringLiteral(": starting with the defaults");
    text += written.isEmpty() ? QStringLiteral(" (") + file + QStringLiteral(" could not be written)")
                              : QStringLiteral(", written to ") + file + QStringLiteral(" (") + written.join(QStringLiteral(", "))
                                    + QStringLiteral(")");
    text += QStringLiteral("; no system logs until max_sensors and COM<n> are set there or in Setup");
    trace_line(text);
    status_.append_stamped(clock_, text);
}

void station::warn_if_logs_shared()
{
    // Only the configured systems are compared. The second member of the result is the sensor
    // number named in the warning.
    const auto shared = find_shared_log(ini_, std::clamp<int>(globals_.sensor_count, 0, channel_count));
    if (!shared)
        return;
    const QString text = shared_log_text(*shared) + QStringLiteral(" Sensor ") + QString::number(shared->second)
                         + QStringLiteral(" logs nothing until Setup gives it a location or a log path of its own.");
    trace_line(text);
    status_.append_stamped(clock_, text);
    prompts_.show_message(prompt_icon::warning, QString::fromLatin1(message_title), text);
}

bool station::request_close(bool confirmed_by_system)
{
    // SIGTERM and SIGINT often come together (a service stop, then the terminal's Ctrl+C): the
    // station ends once, with one stop event.
    if (ending_)
        return true;
    // The stop password is being asked: the stop event of this request is written already. A
    // stop from the system (a service stop, the session ending) ends the station without a second
    // one; the operator's answer that comes back afterwards cannot take that back.
    if (asking_stop_) {
        ending_ = confirmed_by_system;
        if (ending_)
            trace_lag_summary();
        return ending_;
    }
    // The stop event is written once per request, before the operator is asked.
    events_.write_event(events_.stamp(QStringLiteral("Kestra Data Logger software stopped !")));
    // Nothing to protect, or the system insists: the station ends at once.
    if (!globals_.logging_active || confirmed_by_system) {
        ending_ = true;
        trace_lag_summary();
        return true;
    }
    // Holding asking_stop_ across the prompt lets a system stop that arrives during it take the
    // branch above.
    asking_stop_ = true;
    const bool confirmed = prompts_.ask_protected_stop();
    asking_stop_ = false;
    // ending_ may already be true from a system stop during the prompt, and a refusal cannot clear
    // it.
    ending_ = ending_ || confirmed;
    if (ending_)
        trace_lag_summary();
    return ending_;
}

void station::trace_lag_summary()
{
    // A stop from the system during the stop-password question reaches this twice; the load tool
    // reads one summary.
    if (!lag_probe_.is_running())
        return;
    lag_probe_.stop();
    trace_figure(lag_probe_.summary());
}

void station::start_chart_timer()
{
    // A refresh period of 0 or less (a missing setting) leaves the charts still, never spinning.
    if (globals_.update_period <= 0) {
        chart_timer_.stop();
        return;
    }
    // The period is taken in milliseconds, so an update_period of 500 refreshes twice a second.
    chart_timer_.start(globals_.update_period);
}

void station::stop_chart_timer() { chart_timer_.stop(); }

void station::chart_refresh_tick()
{
    // A step since the last check moves the charts' times before a sample at the new time.
    judge_.check();
    // Only configured channels that are started get a sample.
    for (int i = 0; i < globals_.sensor_count && i < channel_count; ++i) {
        if (!globals_.channel_started[i])
            continue;
        const sensor_channel& ch = channels_[i];
        const chart_sample sample = make_chart_sample(ch);
        // web_view_ and web_feed_ are created and reset together, so testing one covers both. The
        // sample is stamped with wall-clock milliseconds.
        if (web_feed_) {
            const qint64 at = clock_.now().toMSecsSinceEpoch();
            web_view_->sample(i, at, sample.values);
            web_feed_->trend_sample(i, at, sample.values);
        }
        emit chart_sample_ready(i, sample);
        apply_refresh(panels_.at(i), ch);
        panels_.mark_changed(i);
    }
}

void station::restart_alarm_inhibit(int i)
{
    // An index out of range is ignored. The texts name the system counted from 1.
    if (!is_channel_index(i))
        return;
    const QString text = QStringLiteral("SRE ") + QString::number(i + 1) + QStringLiteral(" Restart Alarm Inhibit Time");
    link_.send_command(QByteArrayLiteral(":8009"), i);
    status_.append_stamped(clock_, text);
    log_.write_log_comment(i, QStringLiteral("SRE Restart Alarm Inhibit Time"));
    events_.write_event(events_.stamp(text));
}

bool station::toggle_thermo_display(int i)
{
    sensor_channel& ch = channels_.at(i);
    // Any non-zero value becomes 0 and 0 becomes 1. The new value is written to the file at once
    // under the key counted from 1.
    ch.th_dig_val = ch.th_dig_val != 0 ? 0 : 1;
    ini_.write_setting(sensor_key("th_dig_val", i + 1), str_form(ch.th_dig_val));
    return ch.th_dig_val != 0;
}

QTimer& station::timer(std::array<QTimer, channel_count>& timers, int i)
{
    // Used by the commands that must act on a real channel. The const queries below answer false
    // or 0 for a bad index instead.
    if (!is_channel_index(i))
        throw_bad_channel_index(i);
    return timers[static_cast<size_t>(i)];
}

serial_port& station::port(int i)
{
    if (!is_channel_index(i))
        throw_bad_channel_index(i);
    return *ports_[static_cast<size_t>(i)];
}

int station::open_port(int i)
{
    // A pending close and a running reopen are cancelled first, so neither undoes this open.
    // Framing restarts so that bytes from before the open do not join the next frame.
    link_.cancel_pending_close(i);
    timer(reopen_timers_, i).stop();
    link_.restart_framing(i);
    // Returns the port's open result, where 0 is success, as reopen_tick reads it.
    return port(i).open(globals_.com_ports[i], globals_.serial_settings);
}

void station::close_port(int i)
{
    link_.cancel_pending_close(i);
    timer(reopen_timers_, i).stop();
    if (port(i).is_open())
        port(i).close();
}

void station::arm_watchdog(int i)
{
    // Restarted with the full interval on every frame, so it runs out only after a whole interval
    // without one.
    timer(watchdogs_, i).start(watchdog_interval_ms);
}

void station::disarm_watchdog(int i)
{
    timer(watchdogs_, i).stop();
}

bool station::watchdog_armed(int i) const
{
    return is_channel_index(i) && watchdogs_[static_cast<size_t>(i)].isActive();
}

void station::watchdog_tick(int c)
{
    link_.watchdog_tick(c);
}

void station::prepare_poll_timer(int i)
{
    QTimer& t = timer(poll_timers_, i);
    // A negative period becomes an interval of 0. The timer is left stopped until it is started
    // from outside.
    t.setInterval(std::max<int>(0, globals_.update_period));
    t.stop();
}

void station::stop_poll_timer(int i)
{
    timer(poll_timers_, i).stop();
}

bool station::poll_timer_active(int i) const
{
    return is_channel_index(i) && poll_timers_[static_cast<size_t>(i)].isActive();
}

int station::poll_timer_interval(int i) const
{
    return is_channel_index(i) ? poll_timers_[static_cast<size_t>(i)].interval() : 0;
}

void station::poll_tick(int c)
{
    // One poll_step_ is shared by every channel's timer. An empty command sends nothing.
    const QByteArray command = next_poll_command(poll_step_);
    if (!command.isEmpty())
        link_.send_command(command, c);
}

void station::on_device_lost(int c)
{
    // Framing restarts so that a partial frame from the lost line does not join data after the
    // reopen.
    link_.cancel_pending_close(c);
    link_.restart_framing(c);
    const bool started = globals_.channel_started[c];
    trace_line(QStringLiteral("Sensor ") + QString::number(c + 1) + QStringLiteral(": serial line lost")
               + (started ? QStringLiteral(", reopening every ") + QString::number(reopen_interval_ms)
                                + QStringLiteral(" ms while the channel is started")
                          : QString()));
    // A channel that is not started is not reopened.
    if (started)
        timer(reopen_timers_, c).start();
}

void station::reopen_tick(int c)
{
    QTimer& t = timer(reopen_timers_, c);
    // A channel stopped while it waited ends the reopening.
    if (!globals_.channel_started[c]) {
        t.stop();
        return;
    }
    if (port(c).is_open()) {
        // Open for a command alone, the line would close again after the write and stay closed:
        // the device is back, so the channel keeps the line from now on.
        if (link_.close_pending(c)) {
            link_.cancel_pending_close(c);
            reopened(c, t);
            return;
        }
        t.stop();
        return;
    }
    // Starts as a failure, so only an open that returns 0 counts as a reopen.
    int failed = 1;
    {
        // A device that is still away would repeat its open failure on every tick.
        scoped_trace_sink quiet([](const QString&) {});
        failed = port(c).open(globals_.com_ports[c], globals_.serial_settings);
    }
    if (failed == 0)
        reopened(c, t);
}

void station::reopened(int c, QTimer& reopen_timer)
{
    // The timer stops and framing restarts before the line is used again.
    reopen_timer.stop();
    link_.restart_framing(c);
    trace_line(QStringLiteral("Sensor ") + QString::number(c + 1) + QStringLiteral(": serial line COM")
               + QString::number(globals_.com_ports[c]) + QStringLiteral(" open again"));
}

bool station::reopen_pending(int c) const
{
    // False for an index out of range.
    return is_channel_index(c) && reopen_timers_[static_cast<size_t>(c)].isActive();
}

} // namespace kestra
