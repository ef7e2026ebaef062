#pragma once

namespace kestra {

// How one row of the main window is shared between a sensor frame and the chart under it.
// The chart keeps `chart_least` while the frame gives way from its full height down to its
// least; only then does the chart get less. Extra room goes to the chart.
struct panel_row {
    int frame = 0;
    int chart = 0;
};

// `gaps`: the pixels between frame and chart and below the chart.
panel_row split_panel_row(int row_height, int frame_full, int frame_least, int chart_least, int gaps = 4);

} // namespace kestra
