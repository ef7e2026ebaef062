#pragma once
#include <QString>

namespace kestra {

// Per-sensor keys of the settings file: base name, one blank, sensor number ("comport 1").
inline QString sensor_key(const char* base, int sensor_number)
{
    return QString::fromLatin1(base) + QLatin1Char(' ') + QString::number(sensor_number);
}

} // namespace kestra
