#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace kestra {

class run_queue_wait;

// How long the event loop keeps its timers waiting: a short timer is due every interval_ms and
// its lateness on the monotonic clock is the loop's lag. Every handler that waits on something
// (the network, the disk) shows up here, so this figure is how changes to the station are judged.
// Keeps the worst since start and the worst of the last minute; a lag over trace_over_ms is
// traced as it happens. Beside the whole lag it keeps the loop's own share: the lag less what
// the loop thread spent waiting, runnable, for a CPU since the previous expiry. Other work on
// the machine, or a virtual machine's host taking its CPUs, lands in the first figure only; a
// handler that holds the loop or a call that blocks lands in both.
class loop_lag_probe : public QObject {
    Q_OBJECT
public:
    static constexpr int interval_ms = 100;
    static constexpr qint64 trace_over_ms = 200;
    static constexpr int minute_seconds = 60;

    explicit loop_lag_probe(QObject* parent = nullptr);
    ~loop_lag_probe() override;

    void start();
    void stop();
    bool is_running() const { return running_; }

    // The timer fired at now_ms (monotonic, any origin): its lateness counts, and the next
    // expiry is due interval_ms later. cpu_wait_ms is how long the loop thread waited for a CPU
    // since the previous expiry. Tests call this with their own times.
    void tick(qint64 now_ms, qint64 cpu_wait_ms = 0);
    // The first expiry is due interval_ms after now_ms.
    void arm(qint64 now_ms);

    qint64 worst_ms() const { return worst_.all; }
    qint64 worst_own_ms() const { return worst_.own; }
    // The worst lag seen in the minute up to now_ms.
    qint64 worst_last_minute_ms(qint64 now_ms) const { return last_minute(now_ms).all; }
    qint64 worst_last_minute_ms() const { return worst_last_minute_ms(last_tick_ms_); }
    qint64 worst_own_last_minute_ms() const { return last_minute(last_tick_ms_).own; }
    // "event loop lag: worst <N> ms since start, <M> ms in the last minute; the loop's own
    // share: worst <n> ms since start, <m> ms in the last minute"
    QString summary() const;

private:
    struct lags {
        qint64 all = 0;
        qint64 own = 0;
        void take(const lags& other)
        {
            all = std::max(all, other.all);
            own = std::max(own, other.own);
        }
    };
    struct second_max {
        qint64 second = -1;
        lags worst;
    };

    lags last_minute(qint64 now_ms) const;
    std::optional<qint64> cpu_wait_since_last();

    QTimer timer_;
    QElapsedTimer monotonic_;
    qint64 due_ms_ = 0;
    qint64 last_tick_ms_ = 0;
    lags worst_;
    std::unique_ptr<run_queue_wait> cpu_wait_;
    std::optional<qint64> cpu_wait_seen_ms_;
    bool running_ = false;
    // The worst lag of each of the last minute's seconds, by second modulo the minute.
    std::array<second_max, minute_seconds> seconds_{};
};

} // namespace kestra
