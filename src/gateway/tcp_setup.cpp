/*
 * Converts between the TCP setup window's field texts and station_settings. Loading fills the
 * fields; saving clamps each numeric field to its range, copies it into the settings and writes it
 * through settings_writes. The refresh helpers map IPRefresh to a menu entry and a period.
 */
#include "gateway/tcp_setup.h"
#include "channel/rounding.h"
#include "config/ini_store.h"
#include "config/number_text.h"
#include <cmath>

namespace kestra {

namespace {

QString decimal(int64_t v) { return QString::number(v); }
QString str_int(int64_t v) { return str_form(static_cast<double>(v)); }

} // namespace

tcp_setup_fields load_tcp_setup(station_settings& s)
{
    tcp_setup_fields f;
    f.Txt_IPadr = s.IPAdr;
    f.Txt_IPport = decimal(s.IPport);
    f.Txt_regbase = decimal(s.REGBase);
    f.Txt_sendbase = decimal(s.Sendbase);
    // The substitution is written back into the settings, not only into the field.
    if (s.REGNumber == 0)
        s.REGNumber = max_reg_number;
    f.Txt_regnumber = decimal(s.REGNumber);
    return f;
}

manual_area_state manual_area_rule(const station_settings& s)
{
    if (s.IPenaTRS == 1 || s.IPpolar == 1 || s.IPsysstat == 1)
        return {false, QStringLiteral("TCP IP FC16 transmission to holding registers")};
    return {true, QStringLiteral("TCP IP manual transmission to holding registers")};
}

double clamp_field_value(QString& field, int32_t lo, int32_t hi)
{
    double v = val_number(field);
    // Negative numbers are held at 0 as well: they have no register or port to stand for.
    if (v > hi || v < lo || std::isnan(v)) {
        v = (v > hi) ? hi : lo;
        field = decimal(static_cast<int64_t>(v));
    }
    return v;
}

int32_t clamp_field(QString& field, int32_t lo, int32_t hi)
{
    return round_to<int32_t>(clamp_field_value(field, lo, hi));
}

uint16_t port_of(const QString& port_text)
{
    const int32_t v = round_to<int32_t>(val_number(port_text));
    // Unlike saving, an out-of-range port is not clamped: "70000" gives 0 here but 65535 when
    // saved.
    return (v >= 0 && v <= max_ip_port) ? static_cast<uint16_t>(v) : 0;
}

QString save_tcp_settings(tcp_setup_fields& f, station_settings& s, const ini_store& ini)
{
    settings_writes write{ini};
    write(QStringLiteral("IPAdr"), f.Txt_IPadr);
    // The in-memory settings take each value as it is written, before save() reports whether the
    // file accepted them.
    s.IPAdr = f.Txt_IPadr;

    s.IPport = static_cast<uint16_t>(clamp_field(f.Txt_IPport, 0, max_ip_port));
    write(QStringLiteral("IPPort"), f.Txt_IPport);

    // The register base alone is stored as the number in Str form, not as the typed text.
    const double reg_base = clamp_field_value(f.Txt_regbase, 0, max_reg_base);
    s.REGBase = round_to<int32_t>(reg_base);
    // The setting gets the rounded base, the file the unrounded number.
    write(QStringLiteral("REGBase"), str_form(reg_base));

    s.REGNumber = static_cast<int16_t>(clamp_field(f.Txt_regnumber, 0, max_reg_number));
    write(QStringLiteral("REGNumber"), f.Txt_regnumber);

    write(QStringLiteral("IPAutoC"), str_int(s.IPAutoC));
    write(QStringLiteral("IpenaTRS"), str_int(s.IPenaTRS));
    write(QStringLiteral("Ippolar"), str_int(s.IPpolar));
    write(QStringLiteral("Ipsysstat"), str_int(s.IPsysstat));

    s.Sendbase = clamp_field(f.Txt_sendbase, 0, max_send_base);
    write(QStringLiteral("Sendbase"), f.Txt_sendbase);
    return write.save();
}

int refresh_entry_of(uint8_t IPRefresh)
{
    // Example: 1 gives entry 1, while 3 gives -1, so no entry is checked.
    return IPRefresh <= 2 ? IPRefresh : -1;
}

int transmission_interval_ms(int IPRefresh)
{
    switch (IPRefresh) {
    case 0: return 600;
    case 1: return 450;
    default: return 300;
    }
}

} // namespace kestra
