#include "platform/loop_lag_probe.h"
#include "platform/trace.h"
#include <algorithm>

namespace kestra {

loop_lag_probe::loop_lag_probe(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        tick(monotonic_.elapsed());
        timer_.start(interval_ms);
    });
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

void loop_lag_probe::tick(qint64 now_ms)
{
    // A precise timer may fire a little early; early is no lag.
    const qint64 lag = std::max<qint64>(0, now_ms - due_ms_);
    arm(now_ms);
    worst_ = std::max(worst_, lag);
    const qint64 second = now_ms / 1000;
    second_max& slot = seconds_[static_cast<size_t>(second % minute_seconds)];
    if (slot.second != second)
        slot = {second, 0};
    slot.worst = std::max(slot.worst, lag);
    if (lag > trace_over_ms)
        trace_line(QStringLiteral("event loop lag: ") + QString::number(lag) + QStringLiteral(" ms"));
}

qint64 loop_lag_probe::worst_last_minute_ms(qint64 now_ms) const
{
    const qint64 now_second = now_ms / 1000;
    qint64 worst = 0;
    for (const second_max& slot : seconds_)
        if (slot.second >= 0 && slot.second > now_second - minute_seconds && slot.second <= now_second)
            worst = std::max(worst, slot.worst);
    return worst;
}

QString loop_lag_probe::summary() const
{
    return QStringLiteral("event loop lag: worst ") + QString::number(worst_) + QStringLiteral(" ms since start, ")
           + QString::number(worst_last_minute_ms()) + QStringLiteral(" ms in the last minute");
}

} // namespace kestra
