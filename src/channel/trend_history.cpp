/*
 * A fixed-capacity ring stores one time and six 16-bit encoded trace values per sample. Until the
 * ring is full it grows by push_back; after that it overwrites the slot at m_head. Every append
 * also feeds the pyramid, so the pyramid's appended count stays in step with the ring.
 */
#include "channel/trend_history.h"

#include "channel/rounding.h"

#include <cmath>

namespace kestra {

// A capacity below 2 is raised to 2. m_capacity is declared before m_pyramid, so it is set first
// and the pyramid is sized from the raised value.
trend_history::trend_history(std::size_t capacity)
    : m_capacity(capacity < 2 ? 2 : capacity), m_pyramid(m_capacity)
{
}

std::int16_t trend_history::encode(double value)
{
    if (std::isnan(value))
        return gap;
    const auto raw = round_to<std::int16_t>(value / value_step);
    // A real value that rounds onto the gap code moves one step up so it never reads back as
    // missing: -1024.0 / (1/32) = -32768 becomes -32767.
    return raw == gap ? static_cast<std::int16_t>(gap + 1) : raw;
}

void trend_history::append(std::int64_t time_ms, const values& sample)
{
    if (!m_times.empty()) {
        const std::int64_t newest = time_at(m_times.size() - 1);
        // Holding the time at the newest keeps times nondecreasing, which lower_bound's binary
        // search depends on.
        if (time_ms < newest)
            time_ms = newest;
    }
    std::array<std::int16_t, trace_count> raw{};
    for (std::size_t k = 0; k < raw.size(); ++k)
        raw[k] = encode(sample[k]);
    m_pyramid.append(raw, gap);

    if (m_times.size() < m_capacity) {
        // Reserve the whole day at the first sample, so a chart of an unused slot costs nothing
        // and a used one never reallocates (and never briefly holds twice its size).
        if (m_times.empty()) {
            m_times.reserve(m_capacity);
            m_values.reserve(m_capacity);
        }
        m_times.push_back(time_ms);
        m_values.push_back(raw);
        return;
    }
    m_times[m_head] = time_ms;
    m_values[m_head] = raw;
    // The slot just written now holds the newest sample, so m_head moves to the next slot, which
    // is the oldest. With capacity 4, head 3 wraps to 0.
    m_head = m_head + 1 == m_capacity ? 0 : m_head + 1;
    ++m_overwritten;
}

void trend_history::clear()
{
    m_times.clear();
    m_values.clear();
    m_head = 0;
    m_pyramid.clear();
}

void trend_history::shift_times(std::int64_t delta_ms)
{
    for (std::int64_t& t : m_times)
        t += delta_ms;
}

std::size_t trend_history::full_memory_bytes() const
{
    return m_capacity * (sizeof(std::int64_t) + sizeof(std::array<std::int16_t, trace_count>))
           + m_pyramid.full_memory_bytes();
}

// This is a binary search over logical indices, which time_at maps through the ring.
std::size_t trend_history::lower_bound(std::int64_t time_ms) const
{
    std::size_t lo = 0;
    std::size_t hi = m_times.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (time_at(mid) < time_ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace kestra
