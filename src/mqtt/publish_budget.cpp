/*
 * Keeps 24 hourly buckets indexed by the hour number modulo 24; roll empties the buckets of hours
 * that passed before any spend or read, so their sum covers the last 24 hours.
 */
#include "mqtt/publish_budget.h"
#include <algorithm>
#include <numeric>

namespace kestra {

namespace {
constexpr qint64 hour_ms = 3600 * 1000;
}

void publish_budget::roll(qint64 now_ms)
{
    const qint64 hour = now_ms / hour_ms;
    // The first call only anchors the current hour.
    if (current_hour_ < 0) {
        current_hour_ = hour;
        return;
    }
    // Every hour passed since the last call empties its bucket; a whole day or more empties all.
    for (qint64 h = current_hour_ + 1; h <= hour && h <= current_hour_ + qint64(hours_.size()); ++h)
        hours_[size_t(h % qint64(hours_.size()))] = 0;
    // A clock that went back leaves the current hour where it was, so spending continues in the
    // latest bucket.
    current_hour_ = std::max(current_hour_, hour);
}

void publish_budget::spend(qint64 bytes, qint64 now_ms)
{
    roll(now_ms);
    hours_[size_t(current_hour_ % qint64(hours_.size()))] += bytes;
}

qint64 publish_budget::spent(qint64 now_ms)
{
    roll(now_ms);
    return std::accumulate(hours_.begin(), hours_.end(), qint64(0));
}

thinning publish_budget::stage(qint64 now_ms)
{
    if (bytes_per_day_ <= 0)
        return thinning::none;
    // E.g. 30 MB spent of 50 MB is 0.6, which gives no_curves.
    const double share = double(spent(now_ms)) / double(bytes_per_day_);
    if (share >= sparse_share)
        return thinning::sparse_measurements;
    if (share >= curves_off_share)
        return thinning::no_curves;
    return thinning::none;
}

} // namespace kestra
