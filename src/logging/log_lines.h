#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <optional>

namespace kestra {

// Record kinds: the function code of the frame whose values the line carries.
inline constexpr int record_linear = 1;  // REC1
inline constexpr int record_thermo = 3;  // REC2
inline constexpr int record_angular = 4; // REC3

// The record line of kind for the channel's current values, stamped with time (HH:MM:SS);
// nothing for any other kind.
std::optional<QString> log_record_line(const sensor_channel& ch, int kind, const QString& time);

// "<!-- time text -->" and the test-signal marker "<#-- time text -->".
QString log_comment_line(const QString& time, const QString& text);
QString log_marker_line(const QString& time, const QString& text);

} // namespace kestra
