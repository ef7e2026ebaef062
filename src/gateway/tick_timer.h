#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace kestra {

// A timer of the gateway as its logic sees it: on or off, with an interval, and a tick that is
// a plain call. The QTimer only delivers ticks; in manual mode (tests) it never runs and the
// test calls the tick itself, while on/off is still tracked exactly.
class tick_timer {
public:
    enum class mode { qt_timer, manual };

    tick_timer(QObject* owner, int interval_ms, std::function<void()> tick, mode m = mode::qt_timer,
               bool single_shot = false);

    // Switching on leaves a running timer alone, so repeated requests never postpone a tick.
    void switch_on();
    // Starts the period anew (the connect limit counts from each connect).
    void restart();
    void switch_off();
    bool is_on() const { return on_; }

    void set_interval(int interval_ms);
    int interval() const { return timer_.interval(); }

private:
    QTimer timer_;
    mode mode_;
    bool on_ = false;
};

} // namespace kestra
