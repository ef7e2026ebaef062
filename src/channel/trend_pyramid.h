#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestra {

// Summaries of a trend history over aligned blocks of 16, 32, 64, ... samples, kept up to date as
// samples append: per trace the lowest and highest value and whether the block holds only values
// or only gaps. A chart column covering thousands of samples
// is then reduced from a few dozen blocks instead of every sample, so a full repaint costs by
// pixels, not by history length. Blocks are numbered by the absolute sample index (counted since
// the last clear), so the ring's wrap never splits a block: a block whose oldest samples were
// overwritten is simply never asked for. Costs about 4 bytes per sample of capacity.
class trend_pyramid {
public:
    static constexpr int trace_count = 6;
    static constexpr int base_shift = 4; // the finest block: 16 samples
    using raw_values = std::array<std::int16_t, trace_count>;

    struct block {
        raw_values low;  // of the values in the block (meaningless for a trace with none)
        raw_values high;
        std::uint8_t all_values = 0;       // bit k: trace k has no gap in the block
        std::uint8_t all_gaps = 0;         // bit k: trace k has only gaps in the block
    };
    explicit trend_pyramid(std::size_t capacity);

    // One sample, `gap` marking a missing value.
    void append(const raw_values& raw, std::int16_t gap);
    void clear();

    // Samples appended since the last clear; the newest has the absolute index appended() - 1.
    std::uint64_t appended() const { return m_appended; }
    // How many levels are kept: level L holds blocks of 16 << L samples, none longer than the ring.
    int levels() const { return static_cast<int>(m_levels.size()); }
    static std::uint64_t block_samples(int level) { return std::uint64_t{1} << (base_shift + level); }
    // The complete block of `level` that starts at absolute index `start` (a multiple of its
    // length), or nullptr when it is not complete yet or its slot was taken by a newer block.
    const block* find(int level, std::uint64_t start) const;

    // Bytes the blocks take once the ring is full.
    std::size_t full_memory_bytes() const;

private:
    void store(int level, std::uint64_t index, const block& b);

    std::size_t m_capacity;
    std::uint64_t m_appended = 0;
    block m_open{};                         // the finest block being filled
    std::vector<std::vector<block>> m_levels; // per level a ring of slots, indexed by block number
};

} // namespace kestra
