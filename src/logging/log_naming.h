#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace kestra {

// log_mode 1 starts a new measurement log every hour, any other value every day.
inline constexpr int16_t log_mode_hourly = 1;

// The period a log file covers: YYYYMMDD, followed by HH in hourly mode. The text is both the
// rotation key and the stamp at the head of the file name, so a line and the file it goes to
// always come from the same instant.
QString log_period_stamp(const QDateTime& t, int16_t log_mode);

// stamp + "Or_" + label + ".xlg"
QString log_file_name(const QString& period_stamp, const QString& label);

// What follows "Or_" in the names of system n's logs (n 1..6): its location; without one
// "Sensor" + n, so that systems without a location in one log directory never share a file.
QString log_label(const QString& location, int n);

// A location is operator text that becomes a directory and a file name: one with a path
// separator or NUL, or one that is "." or "..", would place the log outside its log directory.
bool is_usable_location(const QString& location);

} // namespace kestra
