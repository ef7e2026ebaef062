#pragma once
#include "channel/trend_pyramid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestra {

// The history of one trend chart: one shared time per sample and six trace values, in a ring of
// fixed capacity that overwrites its oldest sample when full. Values are kept as 16-bit fixed
// point in steps of 1/32 (about ±1024), far finer than a pixel of the 0..150 value axis, so a
// full day at the fastest refresh costs 20 bytes a sample. A missing value (the speed trace
// before the parameters arrived) is kept as a gap, not as 0. Times never run backwards: a sample
// stamped before its predecessor takes its predecessor's time; when the clock is set, the owner
// moves every stored time by the step (shift_times), so the samples after it follow on. Block
// summaries (trend_pyramid) follow every append, for reducing long stretches quickly.
class trend_history {
public:
    static constexpr int trace_count = trend_pyramid::trace_count;
    // 24 hours at the fastest refresh of 100 ms.
    static constexpr std::size_t day_capacity = 24u * 3600u * 10u;
    static constexpr double value_step = 1.0 / 32.0;
    static constexpr std::int16_t gap = std::numeric_limits<std::int16_t>::min();
    using values = std::array<double, trace_count>;

    explicit trend_history(std::size_t capacity = day_capacity);

    // NaN in a value means no value for that trace in this sample.
    void append(std::int64_t time_ms, const values& sample);
    void clear();
    // Every stored time moves by delta_ms (the clock was set by that much).
    void shift_times(std::int64_t delta_ms);

    std::size_t size() const { return m_times.size(); }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_times.empty(); }
    // Samples dropped from the front because the ring was full.
    std::uint64_t overwritten() const { return m_overwritten; }
    // Bytes the ring and its block summaries hold once the ring is full.
    std::size_t full_memory_bytes() const;

    // Index 0 is the oldest sample.
    std::int64_t time_at(std::size_t i) const { return m_times[physical(i)]; }
    std::int16_t raw_at(std::size_t i, int trace) const { return m_values[physical(i)][static_cast<std::size_t>(trace)]; }
    // NaN for a gap.
    double value_at(std::size_t i, int trace) const { return decode(raw_at(i, trace)); }
    // The summaries, and where index i lies in their numbering of samples.
    const trend_pyramid& pyramid() const { return m_pyramid; }
    std::uint64_t absolute_index(std::size_t i) const { return m_pyramid.appended() - m_times.size() + i; }
    // First index whose time is at or after time_ms (size() when none).
    std::size_t lower_bound(std::int64_t time_ms) const;

    static std::int16_t encode(double value);
    static double decode(std::int16_t raw)
    {
        return raw == gap ? std::numeric_limits<double>::quiet_NaN() : raw * value_step;
    }

private:
    std::size_t physical(std::size_t i) const
    {
        const std::size_t p = m_head + i;
        return p >= m_times.size() ? p - m_times.size() : p;
    }

    std::size_t m_capacity;
    std::size_t m_head = 0; // physical index of the oldest sample once the ring is full
    std::uint64_t m_overwritten = 0;
    std::vector<std::int64_t> m_times;
    std::vector<std::array<std::int16_t, trace_count>> m_values;
    trend_pyramid m_pyramid;
};

} // namespace kestra
