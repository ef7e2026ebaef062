/*
 * Removes a system's expired measurement logs without letting a clock step age them early.
 * own_logs finds the files named for the location. run sorts them by date into young and old, and
 * records for each young log the monotonic time at which it turns old. It then removes only old
 * logs whose monotonic time has come, one oldest day per run and never the newest log. A hold
 * after a forward clock step stops all removal; load_state restores a saved hold on the first run,
 * and the guard in run saves state on every return after loading.
 */
#include "logging/log_retention.h"
#include "platform/clock_judge.h"
#include "platform/file_replace.h"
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
    // Eight digits for the day, two optional digits for the hour, then the location escaped so
    // that it matches literally; anchors at both ends leave a name like "20190625Or_A.xlg.bak"
    // alone.
    const QRegularExpression own_name(QStringLiteral("^(\\d{8})(\\d{2})?Or_") + QRegularExpression::escape(location)
                                      + QStringLiteral("\\.xlg$"));
    std::vector<own_log> logs;
    // NoSymLinks keeps links out of the listing; the isSymLink test below checks each entry again.
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = own_name.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink() || !entry.isFile())
            continue;
        // The pattern admits any eight digits; a day like 20191332 fails here and is skipped.
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (!day.isValid())
            continue;
        // The hour is not checked against 0..23; it is used only to order the logs of one day.
        logs.push_back({entry.filePath(), day, match.captured(2).isEmpty() ? -1 : match.captured(2).toInt()});
    }
    return logs;
}

QString days_text(int keep_days) { return QString::number(keep_days) + QStringLiteral(" days"); }

} // namespace

log_retention::log_retention(clock_judge& judge) : judge_(judge) {}

std::optional<log_retention::boot_instant> log_retention::machine_boot()
{
    // Read from /proc rather than asked of the C library, whose clocks a time faker moves too.
    QFile id(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!id.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // The first field of /proc/uptime is the seconds since boot; the idle time after the space is
    // ignored.
    const double seconds = uptime.readAll().split(' ').value(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Seconds become milliseconds, truncated: 1234.56 gives 1234560.
    return boot_instant{id.readAll().trimmed(), static_cast<qint64>(seconds * 1000)};
}

void log_retention::set_state_file(const QString& path, boot_probe boot)
{
    state_path_ = path;
    boot_ = std::move(boot);
    // The new path is read at the next load_state.
    state_loaded_ = false;
}

namespace {

struct retention_state {
    QByteArray boot_id;
    qint64 since_boot_ms = 0;
    qint64 wall_ms = 0;
    qint64 hold_left_ms = 0;
};

std::optional<retention_state> read_state(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    retention_state s;
    int fields = 0;
    // Lines are key=value; only the four known keys count, and a number that does not parse adds
    // nothing to fields.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        bool ok = true;
        if (key == "boot")
            s.boot_id = value;
        else if (key == "since_boot_ms")
            s.since_boot_ms = value.toLongLong(&ok);
        else if (key == "wall_ms")
            s.wall_ms = value.toLongLong(&ok);
        else if (key == "hold_left_ms")
            s.hold_left_ms = value.toLongLong(&ok);
        else
            continue;
        fields += ok ? 1 : 0;
    }
    // A file that is not understood drops its values and owes a full day's hold, so doubt keeps
    // logs rather than removing them.
    if (fields < 4) {
        trace_line(QStringLiteral("log retention : ") + path + QStringLiteral(" not understood, held for 24 hours"));
        s = {};
        s.hold_left_ms = log_retention::day_ms;
    }
    return s;
}

} // namespace

void log_retention::load_state()
{
    if (state_loaded_ || state_path_.isEmpty())
        return;
    state_loaded_ = true;
    const std::optional<retention_state> saved = read_state(state_path_);
    if (!saved)
        return;
    const std::optional<boot_instant> boot = boot_ ? boot_() : std::nullopt;
    const qint64 mono = judge_.monotonic_ms();
    // A negative or oversized saved hold is clamped to 0..one day.
    qint64 hold = std::clamp<qint64>(saved->hold_left_ms, 0, day_ms);
    // After a reboot, or without a boot probe, no clock vouches for the time in between, so the
    // saved hold is carried whole.
    if (boot && !saved->boot_id.isEmpty() && boot->boot_id == saved->boot_id) {
        // The same boot: the machine vouches for the time since the last run.
        const qint64 passed = std::max<qint64>(0, boot->since_boot_ms - saved->since_boot_ms);
        const qint64 wall_moved = judge_.now().toMSecsSinceEpoch() - saved->wall_ms;
        // Example: uptime grew by 10 minutes but the wall clock moved two hours, beyond the step
        // threshold, so a fresh day's hold starts. Otherwise the hold counts down by the vouched
        // time: 5 h left minus 1 h passed leaves 4 h.
        if (wall_moved > passed + clock_judge::step_threshold_ms)
            hold = day_ms;
        else
            hold = std::max<qint64>(0, hold - passed);
    }
    if (hold > 0)
        carried_hold_until_ = mono + hold;
}

std::optional<qint64> log_retention::hold_until() const
{
    std::optional<qint64> until = carried_hold_until_;
    const qint64 mono = judge_.monotonic_ms();
    // A forward step seen while running holds until the clock has run true for a day: at mono 100
    // h with 3 h true since the step, the hold ends at 100 - 3 + 24 = 121 h, and the later of this
    // and a carried hold wins.
    if (const std::optional<qint64> true_since = judge_.true_since_forward_step_ms(); true_since && *true_since < day_ms)
        until = std::max(until.value_or(0), mono - *true_since + day_ms);
    // A hold whose end has passed counts as no hold.
    if (until && *until <= mono)
        return std::nullopt;
    return until;
}

void log_retention::save_state()
{
    if (state_path_.isEmpty())
        return;
    const std::optional<boot_instant> boot = boot_ ? boot_() : std::nullopt;
    const std::optional<qint64> until = hold_until();
    // hold_left_ms is stored as time remaining, which load_state adds to the next run's monotonic
    // count; without a boot probe the boot id is empty, so the next load carries the hold whole.
    const QByteArray text = "boot=" + (boot ? boot->boot_id : QByteArray()) + "\nsince_boot_ms="
                            + QByteArray::number(boot ? boot->since_boot_ms : 0) + "\nwall_ms="
                            + QByteArray::number(judge_.now().toMSecsSinceEpoch()) + "\nhold_left_ms="
                            + QByteArray::number(until ? *until - judge_.monotonic_ms() : 0) + "\n";
    // A failed save is only traced and does not change this run's outcome.
    if (const replace_outcome saved = replace_file(state_path_, text); !saved.ok)
        trace_line(QStringLiteral("log retention : cannot save ") + state_path_ + QStringLiteral(": ") + saved.error);
}

log_retention::outcome log_retention::run(const QString& directory, const QString& location, int keep_days)
{
    outcome out;
    const auto say = [&out](const QString& text) {
        trace_line(text);
        out.notices << text;
    };
    // keep_days of 0 or less turns retention off, and then no state is loaded or saved.
    if (keep_days <= 0 || directory.isEmpty())
        return out;
    // A step not noticed yet must not pass for a day's age.
    judge_.check();
    load_state();
    // Whatever this run finds, the next start judges from it.
    struct save_at_end {
        log_retention& self;
        ~save_at_end() { self.save_state(); }
    } save{*this};
    const QDateTime now = judge_.now();
    const qint64 mono = judge_.monotonic_ms();
    // With keep_days 30 on 2019-06-25, a log of 2019-05-26 or later is young and one of 2019-05-25
    // is old.
    const QDate oldest_kept = now.date().addDays(-keep_days);
    std::vector<own_log> logs = own_logs(directory, location);
    if (logs.empty())
        return out;
    // Daily logs have hour -1, so a day's hourly logs sort after its daily one.
    const auto newest = std::max_element(logs.begin(), logs.end(), [](const own_log& a, const own_log& b) {
        return std::pair(a.day, a.hour) < std::pair(b.day, b.hour);
    });
    const QString newest_path = newest->path;

    std::vector<own_log> old_by_clock;
    for (const own_log& log : logs) {
        if (log.day >= oldest_kept) {
            // Young: it turns old when the clock reaches the start of the day after keep_days.
            const QDateTime turns_old(log.day.addDays(keep_days + 1), QTime(0, 0));
            // The wall distance to that moment is projected onto the monotonic count and refreshed
            // at each run that sees the log young. The erase lets a log made young again, for
            // example by a clock set back, be reported held once more later.
            turns_old_at_[log.path] = mono + now.msecsTo(turns_old);
            told_held_.erase(log.path);
            continue;
        }
        // The newest log stays even when it is old.
        if (log.path != newest_path)
            old_by_clock.push_back(log);
    }
    if (old_by_clock.empty())
        return out;

    if (const std::optional<qint64> until = hold_until()) {
        // Said once for each hold end; a later step moves the end and is said again.
        if (!told_step_hold_ || step_hold_of_ != *until) {
            told_step_hold_ = true;
            step_hold_of_ = *until;
            say(QStringLiteral("log retention : the clock was set forward; no log is removed before it has run true "
                               "for 24 hours"));
        }
        return out;
    }

    std::vector<own_log> due;
    for (const own_log& log : old_by_clock) {
        const auto seen = turns_old_at_.find(log.path);
        // Old by date while its monotonic time has not come, so it is kept. turns_old_at_ lives
        // only in this object, so a log never seen young since it was built has no entry and is
        // due at once.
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
    // Only the oldest day goes in one run: with due logs of May 20 and May 21, May 20's files go,
    // all its hours included, and May 21 waits.
    const QDate oldest_day =
        std::min_element(due.begin(), due.end(), [](const own_log& a, const own_log& b) { return a.day < b.day; })->day;
    for (const own_log& log : due) {
        if (log.day != oldest_day)
            continue;
        if (QFile::remove(log.path)) {
            say(QStringLiteral("log retention : removed ") + log.path + QStringLiteral(" (older than ")
                + days_text(keep_days) + QStringLiteral(")"));
            out.removed << log.path;
            turns_old_at_.erase(log.path);
            told_held_.erase(log.path);
        } else {
            // A failed removal is traced but neither said nor listed; the log is still due at the
            // next run.
            trace_line(QStringLiteral("log retention : cannot remove ") + log.path);
        }
    }
    return out;
}

} // namespace kestra
