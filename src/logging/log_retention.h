#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <set>

namespace kestra {

class clock_judge;

// The optional retention of measurement logs ([Storage] keep_days; 0 keeps everything). A log is
// old when its day lies more than keep_days days before today by the clock, and also by the
// station's own monotonic count since it last saw the log young: a clock set two months ahead
// makes every log old by the date alone, never by the count. After the clock was set forward
// nothing goes until it has run true for a day. One run removes at most the oldest day's logs of
// a system and never its newest log, so even a clock wrong since the start can take one day a
// day at most, and the station can always say so in time.
//
// Only regular files directly in the directory whose name is one the station gives that
// location's logs (YYYYMMDD[HH]Or_<location>.xlg) go; a symbolic link is neither followed nor
// removed, so nothing outside the log directory is ever touched. Each removal is traced; a log
// held back is said once (held_back notices), not at every run.
class log_retention {
public:
    static constexpr qint64 day_ms = 86'400'000;

    explicit log_retention(clock_judge& judge);

    struct outcome {
        QStringList removed;
        QStringList notices; // what was held back, said once
    };
    // One run over one system's logs.
    outcome run(const QString& directory, const QString& location, int keep_days);

private:
    clock_judge& judge_;
    // Per log: the monotonic time at which it turns old if the clock runs true, as last seen
    // young.
    std::map<QString, qint64> turns_old_at_;
    std::set<QString> told_held_;
    bool told_step_hold_ = false;
    qint64 step_hold_of_ = 0; // the monotonic time of the step the hold was told for
};

} // namespace kestra
