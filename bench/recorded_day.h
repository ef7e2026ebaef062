#pragma once
// A measurement log as a saturated Evaluator line fills it, built from the writer's own line
// forms: per second ten REC1 lines and the curve pairs the rest of the 38400 baud carries
// (about one and a half), a comment now and then; without curves, the ten REC1 lines alone.
#include "logging/log_header.h"
#include "logging/log_lines.h"
#include "logging/log_naming.h"
#include "platform/text_codec.h"
#include <QByteArray>
#include <QDateTime>
#include <random>

namespace kestra::bench {

inline QByteArray recorded_log(int seconds, const QDate& day = QDate(2019, 6, 25), bool with_curves = true,
                               const QString& location = QStringLiteral("Engine 1"))
{
    sensor_channel ch;
    ch.NUMZYL = 12;
    ch.OVERSPEED = 828;
    log_header_context context;
    context.log_name = log_file_name(day.toString(QStringLiteral("yyyyMMdd")), location);
    context.created = QDateTime(day, QTime(0, 0));
    QByteArray out;
    for (const QString& line : log_header_lines(ch, context))
        out += line.toLatin1() + crlf;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> percent(0, 130);
    std::uniform_int_distribution<int32_t> adc(0, 4095);
    std::uniform_int_distribution<int32_t> acceleration(-30000, 30000);
    auto append = [&out](const std::optional<QString>& line) { out += line->toLatin1() + crlf; };
    for (int s = 0; s < seconds; ++s) {
        const QString time = QTime(0, 0).addSecs(s).toString(QStringLiteral("HH:mm:ss"));
        for (int k = 0; k < 10; ++k) {
            ch.tsignal = percent(random);
            ch.speed = 900 + percent(random);
            ch.tvoltage = 200 + percent(random);
            ch.teff_dc = percent(random);
            ch.teff_ac = percent(random) / 4;
            append(log_record_line(ch, record_linear, time));
        }
        if (!with_curves)
            continue;
        for (int pair = 0; pair < 1 + s % 2; ++pair) {
            for (auto& p : ch.thermo_curve)
                p = adc(random);
            for (auto& p : ch.angular_curve)
                p = acceleration(random);
            append(log_record_line(ch, record_thermo, time));
            append(log_record_line(ch, record_angular, time));
        }
        if (s % 600 == 0)
            out += to_cp1252(log_comment_line(time, QStringLiteral("Evaluator Pre-Alarm \u00B0"))) + crlf;
    }
    return out;
}

} // namespace kestra::bench
