#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <array>
#include <cstdint>

namespace kestra {

// One polar block: the 256 samples of an engine cycle, thermosignal or angular.
inline constexpr int block_samples = 256;
using sample_block = std::array<int32_t, block_samples>;

// The two kinds of polar block. The numbers are the XY plot traces that show them.
enum class polar_kind : int { thermosignal = 1, angular = 2 };

// The samples 0..255 of a stored curve (index 256 of the record is never written).
sample_block block_of(const std::array<int32_t, curve_points>& curve);

// Sum of the 256 samples divided by 256; a real, so a block of small counts keeps its fraction.
double block_mean(const sample_block& block);

// The result of one evaluation step: the value, or the description of the arithmetic fault that
// stopped it (a division by zero, an index outside the block, an absurd parameter). A fault
// leaves value at its default and the caller keeps whatever it stored before.
template <typename T>
struct evaluated {
    T value{};
    QString fault;
    bool ok() const { return fault.isEmpty(); }
};

// A fault with its description, for the return statements of the evaluation steps.
template <typename T>
evaluated<T> fault_of(const QString& description)
{
    return evaluated<T>{T{}, description};
}

} // namespace kestra
