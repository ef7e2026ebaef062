#pragma once
// The measurement logs of a day in which a system sent ten measurements a second and nothing
// else: 864,000 REC1 lines in the writer's own line form, one file per system in the station's
// log folders, for the start-up refill of the trend charts.
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "logging/log_header.h"
#include "logging/log_lines.h"
#include "logging/log_naming.h"
#include "platform/text_codec.h"
#include <QDir>
#include <QFile>
#include <QTime>
#include <random>

namespace kestra::bench {

inline QByteArray rec1_day(const QDate& day)
{
    sensor_channel ch;
    ch.NUMZYL = 6;
    ch.OVERSPEED = 828;
    log_header_context context;
    context.log_name = log_file_name(day.toString(QStringLiteral("yyyyMMdd")), QStringLiteral("Engine"));
    context.created = QDateTime(day, QTime(0, 0));
    QByteArray out;
    for (const QString& line : log_header_lines(ch, context))
        out += line.toLatin1() + crlf;
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> percent(0, 130);
    for (int s = 0; s < 24 * 3600; ++s) {
        const QString time = QTime(0, 0).addSecs(s).toString(QStringLiteral("HH:mm:ss"));
        for (int k = 0; k < 10; ++k) {
            ch.tsignal = percent(random);
            ch.speed = 700 + percent(random);
            ch.tvoltage = 200 + percent(random);
            ch.teff_dc = percent(random);
            ch.teff_ac = percent(random) / 4;
            out += log_record_line(ch, record_linear, time)->toLatin1() + crlf;
        }
    }
    return out;
}

// Systems 1..count log the same day under <dir>/E<n>/, as the settings file in dir says.
inline void put_rec1_days(const QString& dir, int count, const QDate& day)
{
    const QByteArray bytes = rec1_day(day);
    const ini_store ini(dir + QStringLiteral("/Kestra-Logger.ini"), QStringLiteral("Kestra-Logger"));
    for (int n = 1; n <= count; ++n) {
        const QString location = QStringLiteral("E%1").arg(n);
        ini.write_setting(sensor_key("logpath", n), dir + QLatin1Char('/'));
        ini.write_setting(sensor_key("location", n), location);
        QDir(dir).mkdir(location);
        QFile file(dir + QLatin1Char('/') + location + QLatin1Char('/')
                   + log_file_name(day.toString(QStringLiteral("yyyyMMdd")), location));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
}

} // namespace kestra::bench
