#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

namespace kestra {

// The optional retention of measurement logs ([Storage] keep_days; 0 keeps everything): removes
// the logs of one sensor system whose day lies more than keep_days days before today. Only
// regular files directly in directory whose name is one the station gives that location's logs
// (YYYYMMDD[HH]Or_<location>.xlg) go; a symbolic link is neither followed nor removed, so nothing
// outside the log directory is ever touched. Each removal is traced; returns the removed paths.
QStringList remove_expired_logs(const QString& directory, const QString& location, const QDate& today, int keep_days);

} // namespace kestra
