#pragma once

namespace kestra {

// Hold mode of one trend chart. A click toggles it; while held, a 60 s timer counts, and the
// tenth tick releases the chart. Clicks do not reset the count, so a chart is never held for
// more than ten minutes in all between two automatic releases.
class chart_hold {
public:
    static constexpr int tick_ms = 60000;
    static constexpr int release_after_ticks = 10;

    // Returns whether the hold timer must run afterwards.
    bool click()
    {
        held_ = !held_;
        return held_;
    }
    // Returns whether the hold timer keeps running.
    bool tick()
    {
        if (++count_ >= release_after_ticks) {
            count_ = 0;
            held_ = false;
        }
        return held_;
    }
    bool held() const { return held_; }
    int count() const { return count_; }

private:
    bool held_ = false;
    int count_ = 0;
};

} // namespace kestra
