/*
 * Both overloads of at check the index with is_channel_index and throw std::out_of_range through
 * one shared helper before they index the record array.
 */
#include "channel/sensor_channel.h"
#include <stdexcept>
#include <string>

namespace kestra {

void throw_bad_channel_index(int index)
{
    throw std::out_of_range("sensor channel index " + std::to_string(index) + " outside 0..5");
}

sensor_channel& sensor_channel_table::at(int index)
{
    if (!is_channel_index(index))
        throw_bad_channel_index(index);
    return records_[static_cast<size_t>(index)];
}

const sensor_channel& sensor_channel_table::at(int index) const
{
    if (!is_channel_index(index))
        throw_bad_channel_index(index);
    return records_[static_cast<size_t>(index)];
}

} // namespace kestra
