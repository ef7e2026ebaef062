/*
 * Maps the settings file onto the station settings, the globals and the channel records, in both
 * directions. Numbers are read by one rule: parsed, rounded half to even, clamped into a range and
 * traced when clamped. load_settings fills every record at start, repairing two out-of-range
 * values in the file. The var_save pair writes back only the keys the setup dialog owns, either
 * alone or added to a larger batch of writes.
 */
#include "station/settings_io.h"
#include "channel/rounding.h"
#include "config/ini_store.h"
#include "config/number_text.h"
#include "platform/trace.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace kestra {

namespace {

// Used and written back when adc_offset lies outside 460..520, which includes a missing key read
// as 0.
constexpr int16_t adc_offset_default = 479;
// Used and written back when zyl_speed_range lies outside 1..20, which also covers a missing key
// read as 0.
constexpr int16_t zyl_speed_range_default = 1;

QString key(const char* name) { return QString::fromLatin1(name); }

// Clamps into the full range of T, so "40000" read as int16_t becomes 32767 with a trace line
// instead of wrapping to a negative number.
template <typename T>
T read_typed(const ini_store& ini, const QString& k, T missing_value = T{0})
{
    return static_cast<T>(read_int_setting(ini, k, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), missing_value));
}

// Integers are written through the same number formatting as reals, so the file holds the text
// that the reading rule parses back.
QString str_int(int64_t v) { return str_form(static_cast<double>(v)); }

} // namespace

int64_t read_int_setting(const ini_store& ini, const QString& k, int64_t lo, int64_t hi, int64_t missing_value)
{
    const QString text = ini.read_setting(k);
    if (text.isEmpty())
        return missing_value;
    // Rounding half to even makes "2.5" read as 2 and "3.5" read as 4.
    const double v = round_half_even(val_number(text));
    int64_t result = 0;
    // NaN fails every comparison, so it is tested first and falls to lo.
    if (std::isnan(v) || v < static_cast<double>(lo))
        result = lo;
    else if (v > static_cast<double>(hi))
        result = hi;
    else
        return static_cast<int64_t>(v);
    trace_line(QStringLiteral("settings: ") + k + QStringLiteral("=") + text + QStringLiteral(" is outside ")
               + QString::number(lo) + QStringLiteral("..") + QString::number(hi) + QStringLiteral(", using ")
               + QString::number(result));
    return result;
}

// Any value that is not finite is stored as 0.0, so no infinity or NaN reaches the scale factors.
double read_real_setting(const ini_store& ini, const QString& k)
{
    const double v = val_number(ini.read_setting(k));
    return std::isfinite(v) ? v : 0.0;
}

void load_settings(const ini_store& ini, station_settings& s, station_globals& g, sensor_channel_table& channels)
{
    g.update_period = read_typed<int16_t>(ini, key("upd_periode"));
    // Clamped into 0..channel_count, so the channel loop below never runs past the table. A
    // missing key gives 0 systems.
    g.sensor_count = static_cast<int16_t>(read_int_setting(ini, key("max_sensors"), 0, channel_count));
    s.scale_polar_a = read_real_setting(ini, key("scale_polar_a"));
    s.scale_polar_t = read_real_setting(ini, key("scale_polar_t"));

    s.adc_offset = read_typed<int16_t>(ini, key("adc_offset"));
    // The value is checked only after reading, and it is written back so the file holds a valid
    // number at the next start.
    if (s.adc_offset > 520 || s.adc_offset < 460) {
        s.adc_offset = adc_offset_default;
        ini.write_setting(key("adc_offset"), QStringLiteral("479"));
    }
    s.zyl_speed_range = read_typed<int16_t>(ini, key("zyl_speed_range"));
    if (s.zyl_speed_range < 1 || s.zyl_speed_range > 20) {
        s.zyl_speed_range = zyl_speed_range_default;
        ini.write_setting(key("zyl_speed_range"), QStringLiteral("1"));
    }

    s.log_mode = read_typed<int16_t>(ini, key("log_mode"));
    s.xy_tmv = read_typed<int16_t>(ini, key("xy_tmv"));
    s.xy_theff = read_typed<int16_t>(ini, key("xy_theff"));
    s.xy_theff_AC = read_typed<int16_t>(ini, key("xy_theff_AC"));
    s.xy_tha = read_typed<int16_t>(ini, key("xy_tha"));

    s.passwd = ini.read_setting(key("passwd"));

    // On only when the number, printed back, reads "1": "1.0" and " 1" are on, "1.4" is not.
    s.autostart_enabled = str_form(val_number(ini.read_setting(key("autostart")))).trimmed() == QLatin1String("1");

    // Per-sensor keys are numbered from 1, while the records and com_ports are indexed from 0.
    // Channels beyond sensor_count keep whatever they held before.
    for (int n = 1; n <= g.sensor_count; ++n) {
        sensor_channel& ch = channels.at(n - 1);
        g.com_ports.at(n - 1) = read_typed<int16_t>(ini, sensor_key("comport", n));
        ch.location = ini.read_setting(sensor_key("location", n));
        ch.log_path = ini.read_setting(sensor_key("logpath", n));
        ch.relay_text1 = ini.read_setting(sensor_key("text_almrel1", n));
        // An empty relay caption gets a default label, so the relay never shows up unnamed.
        if (ch.relay_text1.isEmpty())
            ch.relay_text1 = QStringLiteral("Alarmrel 1");
        ch.relay_text2 = ini.read_setting(sensor_key("text_almrel2", n));
        if (ch.relay_text2.isEmpty())
            ch.relay_text2 = QStringLiteral("Alarmrel 2");
        // Any non-zero number means visible.
        ch.tstsig_visible = read_typed<int16_t>(ini, sensor_key("tstsig_visible", n)) != 0;
        ch.th_dig_val = read_typed<int16_t>(ini, sensor_key("th_dig_val", n));
    }

    s.speedbar_mode = read_typed<int16_t>(ini, key("speedbar_mode"));
    s.eventfile_ena_active = read_typed<int16_t>(ini, key("eventfile_ena"));
    // Both start equal. var_save writes only the saved copy, so a change made to the active flag
    // alone never reaches the file.
    s.eventfile_ena_saved = s.eventfile_ena_active;
    s.evtpath = ini.read_setting(key("evtpath"));

    s.IPAdr = ini.read_setting(key("IPAdr"));
    s.IPport = read_typed<uint16_t>(ini, key("IPport"));
    s.REGBase = read_typed<int32_t>(ini, key("REGBase"));
    s.REGNumber = read_typed<int16_t>(ini, key("REGNumber"));
    s.IPAutoC = read_typed<uint8_t>(ini, key("IPAutoC"));
    s.IPenaTRS = read_typed<uint8_t>(ini, key("IPenaTRS"));
    s.IPpolar = read_typed<int16_t>(ini, key("IPpolar"));
    s.IPsysstat = read_typed<int16_t>(ini, key("IPsysstat"));
    // Older settings files lack the key; a reader of the link state should not have to add it.
    s.IPlinkstat = ini.read_setting(key("IPlinkstat")).trimmed().isEmpty() ? int16_t(1) : read_typed<int16_t>(ini, key("IPlinkstat"));
    s.Sendbase = read_typed<int32_t>(ini, key("Sendbase"));
    s.REGView = read_typed<uint8_t>(ini, key("REGView"));
    s.IPRefresh = read_typed<uint8_t>(ini, key("IPRefresh"));
}

// Collects the writes in one settings_writes batch and saves them together. It returns that save's
// reason, which is empty on success.
QString var_save(const ini_store& ini, const station_settings& s, const station_globals& g, const sensor_channel_table& channels)
{
    settings_writes write{ini};
    var_save(write, s, g, channels);
    return write.save();
}

// Only this subset is written. adc_offset, the chart and network keys and th_dig_val are left as
// they stand in the file. The count is clamped again because the globals may have changed since
// load_settings ran.
void var_save(settings_writes& write, const station_settings& s, const station_globals& g, const sensor_channel_table& channels)
{
    write(key("upd_periode"), str_int(g.update_period));
    write(key("max_sensors"), str_int(g.sensor_count));
    write(key("speedbar_mode"), str_int(s.speedbar_mode));
    write(key("eventfile_ena"), str_int(s.eventfile_ena_saved));
    write(key("evtpath"), s.evtpath);
    // Written as "1" or "0", the two texts the autostart rule in load_settings reads back as on
    // and off.
    write(key("autostart"), s.autostart_enabled ? QStringLiteral("1") : QStringLiteral("0"));
    const int count = std::clamp<int>(g.sensor_count, 0, channel_count);
    for (int n = 1; n <= count; ++n) {
        const sensor_channel& ch = channels.at(n - 1);
        write(sensor_key("comport", n), str_int(g.com_ports.at(n - 1)));
        write(sensor_key("location", n), ch.location);
        write(sensor_key("logpath", n), ch.log_path);
        write(sensor_key("text_almrel1", n), ch.relay_text1);
        write(sensor_key("text_almrel2", n), ch.relay_text2);
        // Written as 1 or 0. The loader reads any non-zero number as visible.
        write(sensor_key("tstsig_visible", n), str_int(ch.tstsig_visible ? 1 : 0));
    }
}

} // namespace kestra
