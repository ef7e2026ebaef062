#pragma once
#include "platform/clock.h"

namespace kestra::test {

// A manual clock that can also move on by a fixed step after every read. With a step, code that
// reads the time twice for what must be one instant (the file a line goes to and the stamp on
// it) sees two different instants, and a test across midnight or a full hour shows it.
class stepping_clock final : public clock {
public:
    explicit stepping_clock(QDateTime start) : now_(std::move(start)) {}
    QDateTime now() const override
    {
        const QDateTime t = now_;
        now_ = now_.addMSecs(step_ms_);
        return t;
    }
    // Time passes: the wall clock and the monotonic one move together.
    void set(const QDateTime& t) { now_ = t; }
    void advance_ms(qint64 ms) { now_ = now_.addMSecs(ms); }
    // Someone sets the wall clock: the monotonic time stays where it is.
    void step_wall_ms(qint64 ms)
    {
        now_ = now_.addMSecs(ms);
        wall_ahead_ms_ += ms;
    }
    qint64 monotonic_ms() const override { return now_.toMSecsSinceEpoch() - wall_ahead_ms_; }
    // 0 (the start) keeps the time still between reads.
    void step_every_read(qint64 ms) { step_ms_ = ms; }

private:
    mutable QDateTime now_;
    qint64 step_ms_ = 0;
    qint64 wall_ahead_ms_ = 0;
};

} // namespace kestra::test
