#pragma once
#include <QDateTime>
#include <QString>

namespace kestra::ui {

// Formats a time-axis label in the chart notation the station's settings and log header use:
// d/dd day, m/mm month, yy/yyyy year, h/hh hours, n/nn minutes, s/ss seconds; everything else
// is copied as it stands. "d/m hh:nn:ss" gives "5/7 08:03:09".
QString format_time_label(const QDateTime& time, const QString& format);

} // namespace kestra::ui
