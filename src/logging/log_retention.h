#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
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
// removed, so nothing outside the log directory is ever touched. Each removal is traced and
// said; a log held back is said once (notices), not at every run.
//
// What judges age must outlive a restart, or a service restarted every few seconds with a wrong
// clock would take a day each time: a small state file keeps the wall time of the last run with
// the machine's boot and its time since boot, and the hold still owed. A start that finds the
// wall clock further on than the machine's own time since then (same boot) holds everything for
// 24 hours of true running, like a step seen while running; a hold is carried across restarts
// and reboots, and counts down only by time the machine can vouch for.
class log_retention {
public:
    static constexpr qint64 day_ms = 86'400'000;

    // The machine's boot and its time since boot (counting suspend): a clock that no operator,
    // NTP or time faker sets, and that is the same for every run of one boot.
    struct boot_instant {
        QByteArray boot_id;
        qint64 since_boot_ms = 0;
    };
    using boot_probe = std::function<std::optional<boot_instant>()>;
    // From /proc (the kernel's boot id and uptime).
    static std::optional<boot_instant> machine_boot();

    explicit log_retention(clock_judge& judge);

    // Where the judgement is kept between runs; without one it lives as long as this object.
    void set_state_file(const QString& path, boot_probe boot = &machine_boot);

    struct outcome {
        QStringList removed;
        QStringList notices; // each removal, and what was held back, said once
    };
    // One run over one system's logs.
    outcome run(const QString& directory, const QString& location, int keep_days);

private:
    // Reads the state file once; the hold a start after a step owes.
    void load_state();
    void save_state();
    // The monotonic time before which a hold keeps every log, if one does.
    std::optional<qint64> hold_until() const;

    QString state_path_;
    boot_probe boot_;
    bool state_loaded_ = false;
    std::optional<qint64> carried_hold_until_; // monotonic time a hold from an earlier run ends
    clock_judge& judge_;
    // Per log: the monotonic time at which it turns old if the clock runs true, as last seen
    // young.
    std::map<QString, qint64> turns_old_at_;
    std::set<QString> told_held_;
    bool told_step_hold_ = false;
    qint64 step_hold_of_ = 0; // the end of the hold that was told
};

} // namespace kestra
