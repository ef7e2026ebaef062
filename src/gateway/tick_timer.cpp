/*
 * Wraps a QTimer whose ticks run only in qt_timer mode, while on_ tracks on or off in both modes.
 */
#include "gateway/tick_timer.h"

namespace kestra {

tick_timer::tick_timer(QObject* owner, int interval_ms, std::function<void()> tick, mode m, bool single_shot)
    : mode_(m)
{
    timer_.setInterval(interval_ms);
    timer_.setSingleShot(single_shot);
    // Millisecond periods need the precise kind; the coarse kind may stretch them by 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, owner, [this, single_shot, tick = std::move(tick)] {
        // Cleared before the tick, so the tick itself can switch the timer on again.
        if (single_shot)
            on_ = false;
        tick();
    });
}

void tick_timer::switch_on()
{
    if (on_)
        return;
    on_ = true;
    if (mode_ == mode::qt_timer)
        timer_.start();
}

void tick_timer::restart()
{
    on_ = true;
    // QTimer::start on a running timer restarts its period.
    if (mode_ == mode::qt_timer)
        timer_.start();
}

void tick_timer::switch_off()
{
    on_ = false;
    // Stopped in both modes; in manual mode it never ran.
    timer_.stop();
}

void tick_timer::set_interval(int interval_ms)
{
    timer_.setInterval(interval_ms);
}

} // namespace kestra
