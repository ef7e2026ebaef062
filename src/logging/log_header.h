#pragma once
#include "channel/sensor_channel.h"
#include "logging/chart_presentation.h"
#include <QDateTime>
#include <QStringList>

namespace kestra {

// The program version and build date every log header names; readers of the logs compare them.
inline constexpr char log_program_version[] = "Version 2.09 ";
inline constexpr char log_build_date[] = "25.06.2019";

// What the header needs besides the channel record.
struct log_header_context {
    QString log_name;           // file name without directory
    QDateTime created;          // the moment of creation: LOGDATE, LOGHOUR
    bool hourly = false;        // adds the LOGHOUR line
    double scale_polar_t = 0;   // SCALE of T4
    double scale_polar_a = 0;   // SCALE of T5
    chart_presentation chart;   // the channel's chart at the moment of creation
};

// The header lines of a new measurement log, without line ends, ending with "<LOG>".
QStringList log_header_lines(const sensor_channel& ch, const log_header_context& context);

// One FIRINGORDER item: " 3" for an in-line cylinder, " A3"/" B3" for a bank of a V engine,
// nothing for 100 and 200, which name no cylinder.
QString firing_order_item(int32_t entry);

} // namespace kestra
