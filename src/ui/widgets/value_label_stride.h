#pragma once

namespace kestra::ui {

// Every how many value ticks of a chart axis a label is written, so that neighbouring labels
// keep `gap` pixels between them at the plot's height. Only strides that divide the tick
// intervals are taken, so the lowest and the highest value are always labelled; when even
// those two would touch, the stride is `tick_count` and only the lowest value is labelled.
// The ticks (and their grid lines) stay: only their labels thin out.
int value_label_stride(int plot_height, int label_height, int tick_count, int gap = 2);

} // namespace kestra::ui
