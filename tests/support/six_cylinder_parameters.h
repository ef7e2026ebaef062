#pragma once
#include "channel/sensor_channel.h"
#include "link/commands.h"
#include <QByteArray>

namespace kestra::test {

// A parameter set with only the fields every Evaluator sends (no test signal, no impulse alarm,
// no serial number): a six-cylinder four-stroke engine, rated 720 rpm, overspeed 828.
inline QByteArray six_cylinder_parameter_frame()
{
    QByteArray b = ":06" + hex4(3) + hex4(70) + hex4(720) + hex4(828) + hex4(4) + hex4(6) + hex4(4);
    for (int i = 0; i < max_cylinders; ++i)
        b += hex2(i < 6 ? i + 1 : 0);
    for (int i = 0; i < max_cylinders; ++i)
        b += hex4(i > 0 && i < 6 ? 120 : 0);
    b += hex4(12);
    return b + compute_lrc(b) + "\r\n";
}

} // namespace kestra::test
