/*
 * Lays the installed panels out in one or two columns, filling each column top to bottom, and
 * finds a panel's partner in the same row of the other column.
 */
#include "ui/main/panel_grid.h"
#include <algorithm>

namespace kestra {

panel_grid panel_grid_for(int installed)
{
    const int n = installed > 0 ? std::min(installed, channel_count) : channel_count;
    panel_grid g;
    g.columns = n == 1 ? 1 : 2;
    // Rows are rounded up. Five installed give three rows, so slots 3 and 4 fill the right column
    // with rows_in_column 2, and slots from n on stay hidden.
    const int rows = (n + g.columns - 1) / g.columns;
    for (int i = 0; i < n; ++i) {
        panel_cell& c = g.cells[static_cast<size_t>(i)];
        c.shown = true;
        c.column = i / rows;
        c.row = i % rows;
        c.rows_in_column = std::min(rows, n - c.column * rows);
    }
    return g;
}

int row_neighbour(const panel_grid& grid, int slot)
{
    if (!is_channel_index(slot))
        return -1;
    const panel_cell& me = grid.cells[static_cast<size_t>(slot)];
    for (int j = 0; j < channel_count; ++j) {
        const panel_cell& c = grid.cells[static_cast<size_t>(j)];
        if (j != slot && c.shown && c.column != me.column && c.row == me.row)
            return j;
    }
    return -1;
}

} // namespace kestra
