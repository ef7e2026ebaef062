#pragma once
#include "config/station_settings.h"
#include <QString>
#include <cstdint>

namespace kestra {

class ini_store;

// The texts of the TCP setup window's fields, owned by the gateway so that they outlive the
// window and the automatic transmission can write the start and count fields. The window shows
// them and hands what the operator types back here.
struct tcp_setup_fields {
    QString Txt_IPadr;
    QString Txt_IPport;
    QString Txt_regbase;
    QString Txt_sendbase;   // start register of the manual transmission
    QString Txt_regnumber;  // register count of the manual transmission
};

// Upper limits of the numeric fields; the lower limit of each is 0.
inline constexpr int32_t max_ip_port = 65535;
inline constexpr int32_t max_reg_base = 62300;
inline constexpr int32_t max_reg_number = 123;
inline constexpr int32_t max_send_base = 65410;

// The fields as the window shows them when it is created. A REGNumber of 0 becomes 123.
tcp_setup_fields load_tcp_setup(station_settings& settings);

// The manual transmission area: disabled while any automatic transmission owns the registers.
struct manual_area_state {
    bool enabled = true;
    QString caption;
};
manual_area_state manual_area_rule(const station_settings& settings);

// A field's number by the Val rule, moved into lo..hi; a field that had to move shows the limit.
// Returns the value as read, or rounded half to even.
double clamp_field_value(QString& field, int32_t lo, int32_t hi);
int32_t clamp_field(QString& field, int32_t lo, int32_t hi);

// The port the client connects to: the leading number of the port text, 0 when there is none
// or it is no TCP port.
uint16_t port_of(const QString& port_text);

// "Save parameters" without the socket: clamps the fields, writes the keys and takes the
// values into the in-memory settings. Returns why the file could not take them (the first
// failure), empty when it did.
QString save_tcp_settings(tcp_setup_fields& fields, station_settings& settings, const ini_store& ini);

// The "Data refresh" entry (0 slow, 1 medium, 2 fast) IPRefresh checks; -1 for none.
int refresh_entry_of(uint8_t IPRefresh);

// The transmission period in ms for IPRefresh; other values keep the designed 300 ms.
int transmission_interval_ms(int IPRefresh);

} // namespace kestra
