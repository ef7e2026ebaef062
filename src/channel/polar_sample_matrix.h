#pragma once
#include "channel/polar_block.h"
#include <array>

namespace kestra {

// The latest block of every channel side by side, [sample][channel]. Seven columns as the
// Evaluator software always had; the seventh is never written. The per-cylinder values are
// computed from the channel's column.
class sample_matrix {
public:
    static constexpr int columns = 7;

    // Stores the block in the channel's column; a channel outside 0..5 is ignored (the
    // evaluator checks the index before it gets here).
    void store(int channel, const sample_block& block);
    // The channel's column as a block; zeros for a channel outside 0..5.
    sample_block column(int channel) const;
    int32_t at(int sample, int column) const;

private:
    std::array<std::array<int32_t, columns>, block_samples> cells_{};
};

} // namespace kestra
