#include "ui/widgets/value_label_stride.h"

namespace kestra::ui {

int value_label_stride(int plot_height, int label_height, int tick_count, int gap)
{
    const int intervals = tick_count - 1;
    if (intervals < 1)
        return 1;
    // Tick k sits at k * (plot_height - 1) / intervals pixels from the bottom.
    const long long span = plot_height - 1;
    const long long needed = static_cast<long long>(label_height) + gap;
    for (int stride = 1; stride <= intervals; ++stride)
        if (intervals % stride == 0 && span * stride >= needed * intervals)
            return stride;
    return tick_count;
}

} // namespace kestra::ui
