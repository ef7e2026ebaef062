#pragma once
#include <QObject>
#include <QTimer>
#include <vector>

namespace kestra {

// A serial line whose bytes are read on the pacer's tick.
class paced_reader {
public:
    virtual ~paced_reader() = default;
    // Reads what has gathered since the last tick, once. True when bytes came: a busy line is
    // read again on the next tick without waiting to be woken.
    virtual bool read_gathered() = 0;
};

// Reads the busy serial lines together, once per tick, instead of at every few bytes: a
// saturated line at 38400 baud brings about 38 bytes at a time, so reading each arrival would
// wake the station hundreds of times a second for six lines. A line asks to be read when its
// first bytes arrive and is read at the next tick, at most gather_ms later; it stays on the tick
// while bytes keep coming and goes back to being woken once a tick finds it silent. Frames keep
// their bytes and their order; the delay is far below the 3000 ms receive watchdog and below the
// one-second resolution of the log's time stamps.
//
// The interval sets the cost: a tick of six busy lines is one wake-up and six reads, beside the
// one write per log line (about 80 a second at six lines). At 20 ms that came to about 440
// system calls a second; 50 ms keeps the station under 250.
class line_read_pacer : public QObject {
    Q_OBJECT
public:
    static constexpr int gather_ms = 50;
    // Tests call tick() themselves instead of a timer.
    enum class ticks { timer, manual };

    explicit line_read_pacer(ticks t = ticks::timer, QObject* parent = nullptr);

    // Reads r at the next tick (starts the ticks if they rest).
    void request(paced_reader* r);
    // r is no longer read (its line closed, or it is going away); safe during a tick.
    void withdraw(paced_reader* r);
    bool requested(const paced_reader* r) const;

    // What the timer calls every gather_ms while any line is due.
    void tick();
    bool due() const { return !due_.empty(); }
    bool ticking() const { return timer_.isActive(); }

private:
    std::vector<paced_reader*> due_;
    // The lines of the tick under way, so a line withdrawn meanwhile is skipped.
    std::vector<paced_reader*>* reading_ = nullptr;
    ticks ticks_;
    QTimer timer_;
};

} // namespace kestra
