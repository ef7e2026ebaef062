/*
 * Keeps a list of readers due at the next tick, reads them all in one pass, and puts back those
 * that produced bytes.
 */
#include "platform/line_read_pacer.h"
#include <algorithm>
#include <utility>

namespace kestra {

line_read_pacer::line_read_pacer(ticks t, QObject* parent) : QObject(parent), ticks_(t)
{
    timer_.setInterval(gather_ms);
    connect(&timer_, &QTimer::timeout, this, &line_read_pacer::tick);
}

void line_read_pacer::request(paced_reader* r)
{
    if (!requested(r))
        due_.push_back(r);
    // Manual ticks never start the timer, because tests call tick() themselves.
    if (ticks_ == ticks::timer && !timer_.isActive())
        timer_.start();
}

void line_read_pacer::withdraw(paced_reader* r)
{
    std::erase(due_, r);
    if (reading_)
        std::replace(reading_->begin(), reading_->end(), r, static_cast<paced_reader*>(nullptr));
}

bool line_read_pacer::requested(const paced_reader* r) const { return std::find(due_.begin(), due_.end(), r) != due_.end(); }

void line_read_pacer::tick()
{
    // The due list starts empty for this tick, so requests made during reads go to the next tick.
    // The requested check keeps a reader from being queued twice.
    std::vector<paced_reader*> reading = std::exchange(due_, {});
    reading_ = &reading;
    for (paced_reader*& r : reading) {
        // Read through a reference: a handler may withdraw a line of this tick, which clears it here.
        if (r && r->read_gathered() && r && !requested(r))
            due_.push_back(r);
    }
    reading_ = nullptr;
    if (due_.empty())
        timer_.stop();
}

} // namespace kestra
