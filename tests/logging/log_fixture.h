#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "config/station_settings.h"
#include "logging/chart_presentation.h"
#include "logging/measurement_log.h"
#include "platform/clock.h"
#include "read_back_check.h"
#include "support/log_body.h"
#include "support/stepping_clock.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>

namespace kestra::test {

// A station's worth of what the measurement log reads, in a fresh directory, at 25 June 2019
// 14:03:27 unless a test moves the clock.
struct log_fixture : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings settings;
    station_globals globals;
    sensor_channel_table channels;
    stepping_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    chart_presentation_table charts;
    trace_capture traces;
    measurement_log log{ini, settings, globals, channels, clk, charts};

    // Whatever the writer wrote in the test reads back.
    void TearDown() override { expect_logs_read_back(dir.path()); }

    // Sensor system channel + 1 logs under <dir>/<location>/.
    void configure(int channel, const QString& location)
    {
        ini.write_setting(sensor_key("logpath", channel + 1), dir.path() + QLatin1Char('/'));
        ini.write_setting(sensor_key("location", channel + 1), location);
        globals.sensor_count = static_cast<int16_t>(std::max<int>(globals.sensor_count, channel + 1));
    }
    // What a channel start and the first parameter frame do.
    void start_logging(int channel)
    {
        globals.channel_started[channel] = true;
        channels[channel].log_state = log_requested;
        log.createlog(channel);
        channels[channel].log_state = log_open;
    }
    void at(int hour, int minute, int second, int day = 25)
    {
        clk.set(QDateTime(QDate(2019, 6, day), QTime(hour, minute, second)));
    }
    QByteArray file(const QString& location, const char* stamp) const
    {
        return dir.get(location + QLatin1Char('/') + QString::fromLatin1(stamp) + QStringLiteral("Or_") + location
                       + QStringLiteral(".xlg"));
    }
};

} // namespace kestra::test
