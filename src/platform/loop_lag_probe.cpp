/*
 * Measures event loop lag with a single-shot precise timer and compares each firing with the due
 * time set by arm(). Each tick keeps the worst lag since start and the worst of each second in a
 * 60-slot ring, and takes away the CPU wait read between expiries to get the loop's own share.
 */
#include "platform/loop_lag_probe.h"
#include "platform/run_queue_wait.h"
#include "platform/trace.h"
#include <algorithm>

namespace kestra {

loop_lag_probe::loop_lag_probe(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = monotonic_.elapsed();
        tick(now, cpu_wait_since_last().value_or(0));
        // The timer is single-shot and restarted here, so a late firing delays the next one and
        // never fires twice to catch up.
        timer_.start(interval_ms);
    });
}

loop_lag_probe::~loop_lag_probe() = default;

std::optional<qint64> loop_lag_probe::cpu_wait_since_last()
{
    if (!cpu_wait_)
        return std::nullopt;
    const std::optional<qint64> total = cpu_wait_->total_ms();
    if (!total)
        return std::nullopt;
    const std::optional<qint64> before = cpu_wait_seen_ms_;
    cpu_wait_seen_ms_ = total;
    // The first total only sets the baseline: a difference needs two readings.
    if (!before)
        return std::nullopt;
    return *total - *before;
}

void loop_lag_probe::start()
{
    monotonic_.start();
    running_ = true;
    // Measuring begins with the loop's first turn: work before it (the start-up) is no lateness
    // of the loop.
    QTimer::singleShot(0, this, [this] {
        if (!running_)
            return;
        // Opened on the loop's own thread: that is the thread it measures.
        if (!cpu_wait_)
            cpu_wait_ = std::make_unique<run_queue_wait>();
        // Clears the old baseline and takes a new one, so CPU wait from before this start is not
        // counted in the first tick.
        cpu_wait_seen_ms_.reset();
        cpu_wait_since_last();
        arm(monotonic_.elapsed());
        timer_.start(interval_ms);
    });
}

void loop_lag_probe::stop()
{
    running_ = false;
    timer_.stop();
}

void loop_lag_probe::arm(qint64 now_ms)
{
    due_ms_ = now_ms + interval_ms;
    last_tick_ms_ = now_ms;
}

void loop_lag_probe::tick(qint64 now_ms, qint64 cpu_wait_ms)
{
    // A precise timer may fire a little early; early is no lag.
    const qint64 lag = std::max<qint64>(0, now_ms - due_ms_);
    // Example: due at 1000 and fired at 1180 with 50 ms of CPU wait gives all 180 and own 130. A
    // negative wait counts as none.
    const lags seen{lag, std::max<qint64>(0, lag - std::max<qint64>(0, cpu_wait_ms))};
    arm(now_ms);
    worst_.take(seen);
    const qint64 second = now_ms / 1000;
    second_max& slot = seconds_[static_cast<size_t>(second % minute_seconds)];
    // Slot 5 serves seconds 5, 65, 125 and so on, and a slot still holding an older second is
    // cleared before it takes this one.
    if (slot.second != second)
        slot = {second, {}};
    slot.worst.take(seen);
    if (lag > trace_over_ms)
        trace_line(QStringLiteral("event loop lag: ") + QString::number(lag) + QStringLiteral(" ms")
                   + (seen.own < lag ? QStringLiteral(", ") + QString::number(lag - seen.own) + QStringLiteral(" ms of it waiting for a CPU")
                                     : QString()));
}

loop_lag_probe::lags loop_lag_probe::last_minute(qint64 now_ms) const
{
    const qint64 now_second = now_ms / 1000;
    lags worst;
    for (const second_max& slot : seconds_)
        if (slot.second >= 0 && slot.second > now_second - minute_seconds && slot.second <= now_second)
            worst.take(slot.worst);
    return worst;
}

QString loop_lag_probe::summary() const
{
    const lags minute = last_minute(last_tick_ms_);
    return QStringLiteral("event loop lag: worst ") + QString::number(worst_.all) + QStringLiteral(" ms since start, ")
           + QString::number(minute.all) + QStringLiteral(" ms in the last minute; the loop's own share: worst ")
           + QString::number(worst_.own) + QStringLiteral(" ms since start, ") + QString::number(minute.own)
           + QStringLiteral(" ms in the last minute");
}

} // namespace kestra
