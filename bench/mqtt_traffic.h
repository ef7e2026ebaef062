#pragma once
// The MQTT traffic of six saturated lines: per line and second ten measurement messages, about
// 1.6 curve pairs (what a 38400 baud line carries beside them) and one status change, with the
// payloads the station builds from a record holding typical values.
#include "mqtt/mqtt_payloads.h"
#include "mqtt/disk_queue.h"
#include <QDateTime>
#include <vector>

namespace kestra::bench {

inline constexpr int measurement_messages_per_line_second = 10;
inline constexpr double curve_pairs_per_line_second = 1.6;
inline constexpr int lines = 6;

inline sensor_channel typical_record(int n)
{
    sensor_channel ch;
    ch.location = QStringLiteral("Engine %1").arg(n);
    ch.tsignal = 42;
    ch.speed = 7421;
    ch.speed_unit = QStringLiteral("RPM /10");
    ch.speed_scale = 0.1;
    ch.tvoltage = 1234;
    ch.teff_dc = 17;
    ch.teff_ac = 9;
    ch.NUMZYL = 6;
    for (int i = 0; i < 256; ++i) {
        ch.thermo_curve[static_cast<size_t>(i)] = 30000 + (i * 131) % 5000;
        ch.angular_curve[static_cast<size_t>(i)] = 32768 - (i * 77) % 3000;
    }
    for (int i = 0; i < 6; ++i) {
        ch.cyl_speed[static_cast<size_t>(i)] = 7400 + i;
        ch.cyl_speed_dev[static_cast<size_t>(i)] = 0.25 * i;
        ch.cyl_thermo[static_cast<size_t>(i)] = 40 + i;
        ch.cyl_thermo_dev[static_cast<size_t>(i)] = -0.5 * i;
    }
    return ch;
}

// The messages of `seconds` seconds of all six lines, built as the station builds them.
template <typename Sink>
void six_lines_traffic(int seconds, Sink&& sink)
{
    const QDateTime start = QDateTime::currentDateTime();
    double curve_credit = 0;
    for (int s = 0; s < seconds; ++s) {
        curve_credit += curve_pairs_per_line_second;
        const int pairs = static_cast<int>(curve_credit);
        curve_credit -= pairs;
        for (int n = 1; n <= lines; ++n) {
            const sensor_channel ch = typical_record(n);
            const QByteArray root = "kestra/bench/sys" + QByteArray::number(n) + '/';
            for (int m = 0; m < measurement_messages_per_line_second; ++m)
                sink(queued_message{root + "measurement", measurement_payload(ch, n, start.addMSecs(s * 1000 + m * 100)), 1, false});
            for (int p = 0; p < pairs; ++p)
                sink(queued_message{root + "curves", curves_payload(ch, n, start.addSecs(s)), 1, false});
            sink(queued_message{root + "status", with_time(status_body(ch, n, {}, false), start.addSecs(s)), 1, true});
        }
    }
}

} // namespace kestra::bench
