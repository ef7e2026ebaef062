#pragma once
// The measurement logs of a day in which a system sent ten measurements a second and nothing
// else: 864,000 REC1 lines in the writer's own line form, one file per system in the station's
// log folders, for the start-up refill of the trend charts.
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "recorded_day.h"
#include "logging/log_naming.h"
#include <QDir>
#include <QFile>

namespace kestra::bench {

inline QByteArray rec1_day(const QDate& day)
{
    return recorded_log(24 * 3600, day, false, QStringLiteral("Engine"));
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
