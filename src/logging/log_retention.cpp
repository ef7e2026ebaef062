#include "logging/log_retention.h"
#include "platform/trace.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kestra {

QStringList remove_expired_logs(const QString& directory, const QString& location, const QDate& today, int keep_days)
{
    if (keep_days <= 0 || directory.isEmpty() || !today.isValid())
        return {};
    const QRegularExpression own_name(QStringLiteral("^(\\d{8})(\\d{2})?Or_") + QRegularExpression::escape(location)
                                      + QStringLiteral("\\.xlg$"));
    const QDate oldest_kept = today.addDays(-keep_days);
    QStringList removed;
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = own_name.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink() || !entry.isFile())
            continue;
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (!day.isValid() || day >= oldest_kept)
            continue;
        const QString path = entry.filePath();
        if (QFile::remove(path)) {
            trace_line(QStringLiteral("log retention : removed ") + path + QStringLiteral(" (older than ")
                       + QString::number(keep_days) + QStringLiteral(" days)"));
            removed << path;
        } else {
            trace_line(QStringLiteral("log retention : cannot remove ") + path);
        }
    }
    return removed;
}

} // namespace kestra
