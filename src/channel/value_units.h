#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

namespace kestra {

// The one table of physical units for the five values of a measurement frame, in the order the
// log, the registers and every other interface carry them. A record holds each value as a whole
// number; the physical value is that number divided by 10^decimals (the thermo voltage is held
// in hundredths of a millivolt). The trend chart's display factors (speed /10, thermo voltage
// x50) belong to the chart and the log header's SCALE, never to a value that leaves the station.
struct value_unit {
    std::string_view name;   // the log header's NAME of the value
    std::string_view unit;   // its physical unit, one spelling everywhere
    int decimals;            // the record holds the value times 10^decimals
    std::string_view register_unit; // what one step of its whole number is
};

inline constexpr std::array<value_unit, 5> measurement_units{{
    {"Tsignal", "% alarm", 0, "% alarm"},
    {"Speed", "rpm", 0, "rpm"},
    {"Tvoltage", "mV", 2, "0.01 mV"},
    {"Teff DC", "% alarm", 0, "% alarm"},
    {"Teff AC", "% alarm", 0, "% alarm"},
}};

inline constexpr const value_unit& unit_tsignal = measurement_units[0];
inline constexpr const value_unit& unit_speed = measurement_units[1];
inline constexpr const value_unit& unit_tvoltage = measurement_units[2];
inline constexpr const value_unit& unit_teff_dc = measurement_units[3];
inline constexpr const value_unit& unit_teff_ac = measurement_units[4];

// The physical value of a record's whole number.
inline double physical_value(const value_unit& u, int32_t raw)
{
    double divisor = 1;
    for (int i = 0; i < u.decimals; ++i)
        divisor *= 10;
    return raw / divisor;
}

// The entry of the value the log header names so (trimmed), or null for a name the station
// does not write.
inline const value_unit* unit_of_log_name(const QString& name)
{
    const QString trimmed = name.trimmed();
    for (const value_unit& u : measurement_units)
        if (trimmed == QLatin1String(u.name.data(), qsizetype(u.name.size())))
            return &u;
    return nullptr;
}

inline QString unit_text(std::string_view unit) { return QString::fromUtf8(unit.data(), qsizetype(unit.size())); }

} // namespace kestra
