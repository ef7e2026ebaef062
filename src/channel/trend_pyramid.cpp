/*
 * The pyramid keeps min/max and gap summaries of aligned sample blocks at several levels. append
 * gathers each run of 16 samples into m_open. When the 16th sample arrives, store files the block
 * at level 0. Each stored block that is the second of its pair merges with the first and is stored
 * one level up. find hands back a stored block only while its slot has not been taken by a newer
 * block.
 */
#include "channel/trend_pyramid.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace kestra {

namespace {
// Merging takes the lower low and higher high per trace. A trace keeps its bit only when both
// halves have it.
trend_pyramid::block merged(const trend_pyramid::block& a, const trend_pyramid::block& b)
{
    trend_pyramid::block m;
    for (std::size_t k = 0; k < m.low.size(); ++k) {
        m.low[k] = std::min(a.low[k], b.low[k]);
        m.high[k] = std::max(a.high[k], b.high[k]);
    }
    m.all_values = a.all_values & b.all_values;
    m.all_gaps = a.all_gaps & b.all_gaps;
    return m;
}
// Enough slots for every block that overlaps a full ring, rounded up to a power of two so that a
// block's slot is a mask of its number, not a division.
std::size_t slot_count(std::size_t capacity, int level)
{
    // At a capacity of 864000 on level 0: 864000 / 16 + 2 = 54002, which rounds up to 65536 slots.
    return std::bit_ceil(capacity / trend_pyramid::block_samples(level) + 2);
}
} // namespace

trend_pyramid::trend_pyramid(std::size_t capacity) : m_capacity(capacity) {}

void trend_pyramid::clear()
{
    // Stale slots need no wiping. find only returns blocks complete under the new count, and each
    // of those has been stored again since the clear.
    m_appended = 0;
}

std::size_t trend_pyramid::full_memory_bytes() const
{
    std::size_t bytes = 0;
    for (int level = 0; block_samples(level) <= m_capacity; ++level)
        bytes += slot_count(m_capacity, level) * sizeof(block);
    return bytes;
}

void trend_pyramid::append(const raw_values& raw, std::int16_t gap)
{
    // A capacity below 16 builds no levels. Blocks are still gathered, but they are never stored
    // and find always returns null.
    if (m_levels.empty() && m_capacity >= block_samples(0)) {
        // Sized at the first sample, like the ring, so an unused chart costs nothing.
        for (int level = 0; block_samples(level) <= m_capacity; ++level)
            m_levels.emplace_back(slot_count(m_capacity, level));
    }
    const std::uint64_t index = m_appended++;
    const std::uint64_t base_mask = block_samples(0) - 1;
    if ((index & base_mask) == 0) {
        // Filling low with the maximum and high with the minimum lets the first value replace
        // both. A trace that stays all gaps keeps these as meaningless values.
        m_open.low.fill(std::numeric_limits<std::int16_t>::max());
        m_open.high.fill(std::numeric_limits<std::int16_t>::min());
        m_open.all_values = (1u << trace_count) - 1;
        m_open.all_gaps = (1u << trace_count) - 1;
    }
    for (std::size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == gap) {
            m_open.all_values &= static_cast<std::uint8_t>(~(1u << k));
        } else {
            m_open.all_gaps &= static_cast<std::uint8_t>(~(1u << k));
            m_open.low[k] = std::min(m_open.low[k], raw[k]);
            m_open.high[k] = std::max(m_open.high[k], raw[k]);
        }
    }
    // The last sample of a block completes it. Index 31 stores block 31 >> 4 = 1.
    if ((index & base_mask) == base_mask && !m_levels.empty())
        store(0, index >> base_shift, m_open);
}

void trend_pyramid::store(int level, std::uint64_t number, const block& b)
{
    std::vector<block>& slots = m_levels[static_cast<std::size_t>(level)];
    // The mask only works because slot_count rounds to a power of two.
    const std::uint64_t mask = slots.size() - 1;
    slots[number & mask] = b;
    // The second of a pair completes the block above.
    if ((number & 1) == 0 || level + 1 >= levels())
        return;
    const block& first = slots[(number - 1) & mask];
    store(level + 1, number >> 1, merged(first, b));
}

const trend_pyramid::block* trend_pyramid::find(int level, std::uint64_t start) const
{
    if (level < 0 || level >= levels())
        return nullptr;
    const int shift = base_shift + level;
    const std::uint64_t length = std::uint64_t{1} << shift;
    // Start must be a multiple of the block length, and the block's last sample must already be
    // appended.
    if ((start & (length - 1)) != 0 || start + length > m_appended)
        return nullptr;
    const std::vector<block>& slots = m_levels[static_cast<std::size_t>(level)];
    const std::uint64_t number = start >> shift;
    const std::uint64_t newest = (m_appended >> shift) - 1;
    // A block more than slots.size() numbers older than the newest complete one has had its slot
    // reused. With 4 slots and newest 9, block 5 is refused, because slot 1 holds block 9.
    if (newest - number >= slots.size())
        return nullptr;
    return &slots[number & (slots.size() - 1)];
}

} // namespace kestra
