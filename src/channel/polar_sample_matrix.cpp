/*
 * Keeps each channel's latest block as one column of a 256-by-7 grid and reads whole columns or
 * single cells back.
 */
#include "channel/polar_sample_matrix.h"
#include <stdexcept>

namespace kestra {

void sample_matrix::store(int channel, const sample_block& block)
{
    if (!is_channel_index(channel))
        return;
    // Copies the block down the channel's column, one cell in each sample row.
    for (int i = 0; i < block_samples; ++i)
        cells_[static_cast<size_t>(i)][static_cast<size_t>(channel)] = block[static_cast<size_t>(i)];
}

sample_block sample_matrix::column(int channel) const
{
    sample_block block{};
    if (!is_channel_index(channel))
        return block;
    for (int i = 0; i < block_samples; ++i)
        block[static_cast<size_t>(i)] = cells_[static_cast<size_t>(i)][static_cast<size_t>(channel)];
    return block;
}

int32_t sample_matrix::at(int sample, int column) const
{
    // Unlike store and column, which ignore a bad channel, at throws std::out_of_range, and it
    // also reads the seventh column.
    if (sample < 0 || sample >= block_samples || column < 0 || column >= columns)
        throw std::out_of_range("sample matrix cell outside 256 x 7");
    return cells_[static_cast<size_t>(sample)][static_cast<size_t>(column)];
}

} // namespace kestra
