#pragma once
// A realistic Evaluator stream for the ingest benchmarks: five seconds of one line at 38400 baud
// (parameter set, measurement frames every 100 ms, status every second, the two curves as often
// as the wire allows).
#include "link/commands.h"
#include <QByteArray>

namespace kestra::bench {

// Six saturated lines at 38400 baud.
inline constexpr double six_lines_bytes_per_second = 6 * 3840.0;

inline QByteArray frame(const QByteArray& body) { return command_line(body); }

inline QByteArray parameter_set()
{
    QByteArray b = ":06" + hex4(3) + hex4(70) + hex4(720) + hex4(828) + hex4(4) + hex4(6) + hex4(4);
    const int order[6] = {1, 5, 3, 6, 2, 4};
    for (int i = 0; i < 24; ++i)
        b += hex2(i < 6 ? order[i] : 0);
    for (int i = 0; i < 24; ++i)
        b += hex4(i == 0 ? 30 : i < 6 ? 120 : 0);
    b += hex4(0) + hex4(24) + hex4(10) + hex2(3) + hex4(80) + hex4(120) + hex4(300) + "2.31.0007 ";
    b += hex4(5) + hex4(10) + hex4(150) + hex4(100) + hex4(3) + hex4(60) + "EV210401" + hex4(100);
    return frame(b);
}

inline QByteArray curves(int seed)
{
    QByteArray out;
    for (int function = 3; function <= 4; ++function)
        for (int block = 1; block <= 4; ++block) {
            QByteArray body = ":0" + QByteArray::number(function) + hex2(block);
            for (int i = 0; i < 64; ++i)
                body += hex4(function == 3 ? 479 + (i * 7 + seed) % 60 : 800 + (i * 3 + seed) % 25);
            out += frame(body);
        }
    return out;
}

inline constexpr double stream_seconds = 5.0;

// Five seconds of one Evaluator line.
inline QByteArray five_seconds()
{
    QByteArray stream = parameter_set();
    for (int tenth = 0; tenth < 50; ++tenth) {
        stream += frame(":01" + hex4(33268 + tenth) + hex4(7200 + tenth % 7) + hex4(0) + hex4(33000) + hex4(455) + hex4(125));
        if (tenth % 10 == 0)
            stream += frame(":08V2.31" + hex4(0x0020) + hex4(0) + "0000" + "01" + hex4(0) + hex4(0) + "00");
        if (tenth % 6 == 0)
            stream += curves(tenth);
    }
    return stream;
}

} // namespace kestra::bench
