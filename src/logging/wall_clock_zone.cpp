/*
 * Maps station wall-clock times to UTC instants over a few days around one time. The constructor
 * reads the zone once. It records the offset at the window start, each later change of offset, and
 * up to three distinct offsets. instants tries each distinct offset on a wall time and keeps the
 * results that offset_at confirms. earliest and latest pick among those results, or fall back to
 * gap_end in a skipped hour.
 */
#include "logging/wall_clock_zone.h"
#include <algorithm>

namespace kestra {

namespace {

QDateTime as_qdatetime(utc_time t) { return QDateTime::fromSecsSinceEpoch(t.time_since_epoch().count(), QTimeZone::utc()); }

utc_time as_utc(const QDateTime& t) { return utc_time{std::chrono::seconds{t.toSecsSinceEpoch()}}; }

} // namespace

wall_clock_zone::wall_clock_zone(const QTimeZone& zone, log_time around)
{
    if (!zone.isValid())
        return;
    // Taken as UTC only to bound the window; a zone is at most a day from it.
    const utc_time middle{around.time_since_epoch()};
    // The window runs from 48 hours before around to 72 hours after it.
    const utc_time from = middle - std::chrono::days{2};
    const utc_time to = middle + std::chrono::days{3};
    first_offset_ = std::chrono::seconds{zone.offsetFromUtc(as_qdatetime(from))};
    offsets_[0] = first_offset_;
    if (!zone.hasTransitions())
        return;
    for (const QTimeZone::OffsetData& d : zone.transitions(as_qdatetime(from), as_qdatetime(to))) {
        const std::chrono::seconds offset{d.offsetFromUtc};
        // Transitions that leave the offset as it was add no change, so changes_ holds only real
        // steps, in time order.
        const std::chrono::seconds before = changes_.empty() ? first_offset_ : changes_.back().offset;
        if (offset == before)
            continue;
        changes_.push_back(change{as_utc(d.atUtc), offset});
        // Only first appearances are kept, at most three; instants never tries a fourth.
        if (offset_count_ < int(offsets_.size())
            && std::find(offsets_.begin(), offsets_.begin() + offset_count_, offset) == offsets_.begin() + offset_count_)
            offsets_[size_t(offset_count_++)] = offset;
    }
}

std::chrono::seconds wall_clock_zone::offset_at(utc_time instant) const
{
    std::chrono::seconds offset = first_offset_;
    for (const change& c : changes_) {
        if (c.at > instant)
            break;
        offset = c.offset;
    }
    return offset;
}

int wall_clock_zone::instants(log_time t, std::array<utc_time, 2>& out) const
{
    int count = 0;
    for (int i = 0; i < offset_count_ && count < 2; ++i) {
        // E.g. wall 02:30 with offsets +1h and +2h gives 01:30Z and 00:30Z; each stays only if the
        // zone had that offset then.
        const utc_time u{t.time_since_epoch() - offsets_[size_t(i)]};
        if (offset_at(u) == offsets_[size_t(i)])
            out[size_t(count++)] = u;
    }
    if (count == 2 && out[1] < out[0])
        std::swap(out[0], out[1]);
    return count;
}

utc_time wall_clock_zone::gap_end(log_time t) const
{
    // The change whose skipped wall-clock hour holds t.
    std::chrono::seconds before = first_offset_;
    for (const change& c : changes_) {
        // A step from before to c.offset skips wall times [c.at+before, c.at+c.offset); e.g. a
        // step at 01:00Z from +1h to +2h skips 02:00 to 03:00, so t 02:30 gives 01:00Z.
        const log_time skipped_from{(c.at + before).time_since_epoch()};
        const log_time skipped_to{(c.at + c.offset).time_since_epoch()};
        if (t >= skipped_from && t < skipped_to)
            return c.at;
        before = c.offset;
    }
    return utc_time{t.time_since_epoch() - first_offset_};
}

utc_time wall_clock_zone::earliest(log_time t) const
{
    std::array<utc_time, 2> found;
    return instants(t, found) > 0 ? found[0] : gap_end(t);
}

utc_time wall_clock_zone::latest(log_time t) const
{
    std::array<utc_time, 2> found;
    const int n = instants(t, found);
    return n > 0 ? found[size_t(n - 1)] : gap_end(t);
}

void append_utc_offset(std::string& out, std::chrono::seconds offset)
{
    const int64_t total = offset.count();
    const int64_t minutes = (total < 0 ? -total : total) / 60;
    out += total < 0 ? '-' : '+';
    // 330 minutes give the digits 0, 5, 3, 0, that is +05:30.
    out += char('0' + minutes / 600 % 10);
    out += char('0' + minutes / 60 % 10);
    out += ':';
    out += char('0' + minutes % 60 / 10);
    out += char('0' + minutes % 10);
}

QString iso_text(log_time t, std::chrono::seconds utc_offset)
{
    std::string offset;
    append_utc_offset(offset, utc_offset);
    return iso_text(t) + QString::fromLatin1(offset.data(), qsizetype(offset.size()));
}

} // namespace kestra
