#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/station_settings.h"
#include "gateway/gateway_status.h"
#include "gateway/modbus_client.h"
#include "gateway/register_image.h"
#include "gateway/register_viewer.h"
#include "gateway/tcp_setup.h"
#include "gateway/tick_timer.h"
#include "gateway/transmission_cycle.h"
#include <QObject>
#include <array>
#include <functional>
#include <optional>

namespace kestra {

class ini_store;

// The Modbus TCP gateway as one object: the client with its status box, the register viewer,
// the fields and operations of the TCP setup window, and the cyclic transmission of the
// register image (Timer_TCP). The station owns one for the whole run; the setup window, when
// it exists, only mirrors it and calls its operations.
class modbus_gateway : public QObject {
    Q_OBJECT
public:
    static constexpr int designed_transmission_interval_ms = 300;
    // Values older than this (the receive watchdog's interval) are no longer valid.
    static constexpr qint64 data_valid_ms = 3000;

    modbus_gateway(const ini_store& ini, station_settings& settings, const station_globals& globals,
                   const sensor_channel_table& channels, tick_timer::mode timers = tick_timer::mode::qt_timer,
                   QObject* parent = nullptr);

    // After the settings are loaded: fills the setup fields, sets the transmission period from
    // IPRefresh and either connects automatically (IPAutoC 1) or switches the transmission off.
    void start_up();

    // Headless stations have no status box to look at: its texts go to the trace as well.
    void mirror_status_to_trace();
    // The monotonic milliseconds the age of a system's data is measured on (the station's clock).
    void set_monotonic_clock(std::function<qint64()> now_ms) { now_ms_ = std::move(now_ms); }
    // A complete frame came from the Evaluator of channel c.
    void frame_heard(int channel);
    // What the link-state registers say about channel c now.
    link_view link_state(int channel) const;
    // Why the cycle sends nothing with these settings (automatic connection off, nothing chosen,
    // a base outside the register space); empty when it sends.
    QString idle_reason() const;

    // Timer_TCP: one part of the register image per tick.
    void transmission_tick();
    // Fills the viewer with one part and writes it.
    void TCP_send(int16_t sensor, int16_t kind);

    // --- operations of the setup window ---
    tcp_setup_fields& fields() { return fields_; }
    // The window reports a typed field text back.
    void set_field(QString tcp_setup_fields::*field, const QString& text);
    // "Save parameters". Returns why the settings file could not take them, empty when it did.
    QString save_parameters();
    const QString& settings_file() const;
    // The check boxes: automatic connection, linear data, per-cylinder data, system status.
    void set_auto_connect(bool on);
    void set_linear_enabled(bool on);
    void set_polar_enabled(bool on);
    void set_status_enabled(bool on);
    manual_area_state manual_area() const { return manual_area_rule(settings_); }
    // "Data refresh": 0 slow, 1 medium, 2 fast; the entry already checked does nothing.
    void choose_refresh(int entry);
    int checked_refresh() const { return checked_refresh_; }
    // "Register Content".
    void toggle_register_view();
    bool register_view_shown() const { return settings_.REGView == 1; }
    // "Read registers" and "Write Registers".
    void manual_read();
    void manual_write();
    // "Connect", "Disconnect", "Reset connection".
    void connect_command() { client_.TCP_connect(1); }
    void disconnect_command() { client_.disconnect_command(); }
    void reset_connection() { client_.reset_connection(); }

    // The check boxes show IPAutoC, IPenaTRS, IPpolar and IPsysstat from here.
    const station_settings& settings() const { return settings_; }
    modbus_client& client() { return client_; }
    gateway_status& status() { return status_; }
    register_viewer& viewer() { return viewer_; }
    const transmission_cursor& cursor() const { return cursor_; }
    bool transmission_timer_on() const { return transmission_timer_.is_on(); }
    int transmission_interval() const { return transmission_timer_.interval(); }

signals:
    // The field texts, check boxes, manual area, refresh entry or viewer visibility changed.
    void setup_changed();
    // The settings leave the cycle idle while a server is named (IPAdr): said at the start and
    // when a change makes it so.
    void idle_told(const QString& reason);

private:
    // False (after showing "Device not connected via TCP/IP") when the socket is not connected;
    // otherwise clamps the start and count fields.
    bool prepare_manual(int32_t& start, int& count);
    transmission_switches switches() const;
    // False while REGBase leaves the register space; each such base is traced once.
    bool register_base_usable();
    // Shows idle_reason() in the status box and tells it once per change of the reason.
    void tell_if_idle();

    const ini_store& ini_;
    station_settings& settings_;
    const station_globals& globals_;
    const sensor_channel_table& channels_;
    gateway_status status_;
    register_viewer viewer_;
    tcp_setup_fields fields_;
    modbus_client client_;
    tick_timer transmission_timer_;
    transmission_cursor cursor_;
    int checked_refresh_ = -1;
    std::optional<int32_t> refused_base_;
    std::function<qint64()> now_ms_;
    // Monotonic time of each channel's last complete frame; none before the first.
    std::array<std::optional<qint64>, channel_count> heard_at_{};
    QString told_idle_;
};

} // namespace kestra
