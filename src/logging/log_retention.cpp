#include "logging/log_retention.h"
#include "platform/clock_judge.h"
#include "platform/trace.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace kestra {

namespace {

struct own_log {
    QString path;
    QDate day;
    int hour = -1; // -1: a daily log
};

std::vector<own_log> own_logs(const QString& directory, const QString& location)
{
    const QRegularExpression own_name(QStringLiteral("^(\\d{8})(\\d{2})?Or_") + QRegularExpression::escape(location)
                                      + QStringLiteral("\\.xlg$"));
    std::vector<own_log> logs;
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = own_name.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink() || !entry.isFile())
            continue;
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (!day.isValid())
            continue;
        logs.push_back({entry.filePath(), day, match.captured(2).isEmpty() ? -1 : match.captured(2).toInt()});
    }
    return logs;
}

QString days_text(int keep_days) { return QString::number(keep_days) + QStringLiteral(" days"); }

} // namespace

log_retention::log_retention(clock_judge& judge) : judge_(judge) {}

log_retention::outcome log_retention::run(const QString& directory, const QString& location, int keep_days)
{
    outcome out;
    const auto say = [&out](const QString& text) {
        trace_line(text);
        out.notices << text;
    };
    if (keep_days <= 0 || directory.isEmpty())
        return out;
    // A step not noticed yet must not pass for a day's age.
    judge_.check();
    const QDateTime now = judge_.now();
    const qint64 mono = judge_.monotonic_ms();
    const QDate oldest_kept = now.date().addDays(-keep_days);
    std::vector<own_log> logs = own_logs(directory, location);
    if (logs.empty())
        return out;
    const auto newest = std::max_element(logs.begin(), logs.end(), [](const own_log& a, const own_log& b) {
        return std::pair(a.day, a.hour) < std::pair(b.day, b.hour);
    });
    const QString newest_path = newest->path;

    std::vector<own_log> old_by_clock;
    for (const own_log& log : logs) {
        if (log.day >= oldest_kept) {
            // Young: it turns old when the clock reaches the start of the day after keep_days.
            const QDateTime turns_old(log.day.addDays(keep_days + 1), QTime(0, 0));
            turns_old_at_[log.path] = mono + now.msecsTo(turns_old);
            told_held_.erase(log.path);
            continue;
        }
        if (log.path != newest_path)
            old_by_clock.push_back(log);
    }
    if (old_by_clock.empty())
        return out;

    const std::optional<qint64> true_since = judge_.true_since_forward_step_ms();
    if (true_since && *true_since < day_ms) {
        const qint64 step_at = mono - *true_since;
        if (!told_step_hold_ || step_hold_of_ != step_at) {
            told_step_hold_ = true;
            step_hold_of_ = step_at;
            say(QStringLiteral("log retention : the clock was set forward; no log is removed before it has run true "
                               "for 24 hours"));
        }
        return out;
    }

    std::vector<own_log> due;
    for (const own_log& log : old_by_clock) {
        const auto seen = turns_old_at_.find(log.path);
        if (seen != turns_old_at_.end() && mono < seen->second) {
            if (told_held_.insert(log.path).second)
                say(QStringLiteral("log retention : keeping ") + log.path + QStringLiteral(": older than ")
                    + days_text(keep_days) + QStringLiteral(" by the date, not by the time the station has seen pass"));
            continue;
        }
        due.push_back(log);
    }
    if (due.empty())
        return out;
    const QDate oldest_day =
        std::min_element(due.begin(), due.end(), [](const own_log& a, const own_log& b) { return a.day < b.day; })->day;
    for (const own_log& log : due) {
        if (log.day != oldest_day)
            continue;
        if (QFile::remove(log.path)) {
            trace_line(QStringLiteral("log retention : removed ") + log.path + QStringLiteral(" (older than ")
                       + days_text(keep_days) + QStringLiteral(")"));
            out.removed << log.path;
            turns_old_at_.erase(log.path);
            told_held_.erase(log.path);
        } else {
            trace_line(QStringLiteral("log retention : cannot remove ") + log.path);
        }
    }
    return out;
}

} // namespace kestra
