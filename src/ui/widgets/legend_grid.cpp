/*
 * Sizes a legend grid: as many rows as fit the height, then columns rounded up to hold every
 * entry.
 */
#include "ui/widgets/legend_grid.h"

#include <algorithm>

namespace kestra::ui {

legend_grid legend_grid_for(int entry_count, int available_height, int row_height)
{
    if (entry_count <= 0)
        return {};
    const int fit = row_height > 0 ? available_height / row_height : entry_count;
    const int rows = std::clamp(fit, 1, entry_count);
    // For example, 7 entries in 3 rows give (7+2)/3 = 3 columns.
    return {rows, (entry_count + rows - 1) / rows};
}

} // namespace kestra::ui
