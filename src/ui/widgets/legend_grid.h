#pragma once

namespace kestra::ui {

// How a chart legend lays out its entries beside the plot: as many rows as the height takes,
// then a further column, filled top to bottom and left to right, so that no entry is left out
// of a short chart.
struct legend_grid {
    int rows = 0;
    int columns = 0;
};

legend_grid legend_grid_for(int entry_count, int available_height, int row_height);

} // namespace kestra::ui
