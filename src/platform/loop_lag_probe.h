#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

namespace kestra {

// How long the event loop keeps its timers waiting: a short timer is due every interval_ms and
// its lateness on the monotonic clock is the loop's lag. Every handler that waits on something
// (the network, the disk) shows up here, so this figure is how changes to the station are judged.
// Keeps the worst since start and the worst of the last minute; a lag over trace_over_ms is
// traced as it happens.
class loop_lag_probe : public QObject {
    Q_OBJECT
public:
    static constexpr int interval_ms = 100;
    static constexpr qint64 trace_over_ms = 200;
    static constexpr int minute_seconds = 60;

    explicit loop_lag_probe(QObject* parent = nullptr);

    void start();
    void stop();
    bool is_running() const { return running_; }

    // The timer fired at now_ms (monotonic, any origin): its lateness counts, and the next
    // expiry is due interval_ms later. Tests call this with their own times.
    void tick(qint64 now_ms);
    // The first expiry is due interval_ms after now_ms.
    void arm(qint64 now_ms);

    qint64 worst_ms() const { return worst_; }
    // The worst lag seen in the minute up to now_ms.
    qint64 worst_last_minute_ms(qint64 now_ms) const;
    qint64 worst_last_minute_ms() const { return worst_last_minute_ms(last_tick_ms_); }
    // "event loop lag: worst <N> ms since start, <M> ms in the last minute"
    QString summary() const;

private:
    struct second_max {
        qint64 second = -1;
        qint64 worst = 0;
    };

    QTimer timer_;
    QElapsedTimer monotonic_;
    qint64 due_ms_ = 0;
    qint64 last_tick_ms_ = 0;
    qint64 worst_ = 0;
    bool running_ = false;
    // The worst lag of each of the last minute's seconds, by second modulo the minute.
    std::array<second_max, minute_seconds> seconds_{};
};

} // namespace kestra
