#pragma once
#include "platform/clock.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestra {

// A step of the wall clock: an operator or NTP set it, or a GPS receiver misread the month.
struct clock_step {
    qint64 amount_ms = 0;   // > 0: set forward; < 0: set back
    QDateTime wall_after;   // the wall time the step was seen at
    qint64 monotonic_ms = 0; // and the monotonic one
};

// The one place that tells whether the wall clock can be believed. It compares the wall clock
// with the monotonic one at every check: when their difference moves by more than
// step_threshold_ms, the clock was set, and the listeners hear the step (the station says it,
// the charts move their times, the retention holds back). Slow corrections below the threshold
// are taken as they come, so NTP's slewing is never a step.
//
// It is itself the clock everything that keeps time reads: now() is the wall time as it stands,
// monotonic_ms() the time nobody sets.
class clock_judge final : public clock {
public:
    static constexpr qint64 step_threshold_ms = 5000;
    using step_listener = std::function<void(const clock_step&)>;

    explicit clock_judge(const clock& source);

    QDateTime now() const override { return source_.now(); }
    qint64 monotonic_ms() const override { return source_.monotonic_ms(); }

    // Compares the two clocks once; a step is returned and told to every listener. The station's
    // timer calls it every second, and whatever must not act on an unnoticed step calls it first.
    std::optional<clock_step> check();
    // Returns what remove_listener takes, for a listener that goes before the judge.
    int add_listener(step_listener listener);
    void remove_listener(int id);

    const std::optional<clock_step>& last_step() const { return last_step_; }
    // How long the clock has run true (on the monotonic clock) since it was last set forward;
    // nullopt when it never was while the station ran.
    std::optional<qint64> true_since_forward_step_ms() const;

private:
    const clock& source_;
    qint64 offset_ms_ = 0; // wall minus monotonic at the last check
    std::optional<clock_step> last_step_;
    std::optional<qint64> last_forward_monotonic_ms_;
    std::vector<std::pair<int, step_listener>> listeners_;
    int next_listener_id_ = 0;
};

// "clock set forward by 60 days 0 h 5 min 3 s", "clock set back by 1 h 0 min 0 s": the status
// and event line of a step.
QString clock_step_text(const clock_step& step);
// How that text begins for a step back: a log reader dates the lines after it by it.
inline constexpr char clock_set_back_prefix[] = "clock set back by ";

} // namespace kestra
