#pragma once
// The measurement log with what it reads, in a temporary directory that its files go to, for the
// benchmarks of the paths that end in a log line.
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "logging/chart_presentation.h"
#include "logging/measurement_log.h"
#include "platform/clock.h"
#include <QTemporaryDir>

namespace kestra::bench {

struct log_writer_parts {
    QTemporaryDir dir;
    ini_store ini{dir.filePath(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings settings;
    station_globals globals;
    sensor_channel_table channels;
    manual_clock clk;
    chart_presentation_table charts;
    measurement_log log{ini, settings, globals, channels, clk, charts};
};

} // namespace kestra::bench
