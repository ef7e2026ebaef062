#pragma once
#include "channel/sensor_channel.h"
#include <array>

namespace kestra {

// Where the panels of the installed sensor systems stand in the main window. Panels of systems
// not installed are left out and their room goes to the installed ones: two systems stand side
// by side over the whole height, four in two rows. A station with none installed (or all six)
// shows the six panels in two columns of three rows, the first three on the left.
struct panel_cell {
    bool shown = false;
    int column = 0;
    int row = 0;
    // How many panels share this panel's column: the column's height is split between them.
    int rows_in_column = 0;
};

struct panel_grid {
    int columns = 0;
    std::array<panel_cell, channel_count> cells{};
};

panel_grid panel_grid_for(int installed);

// The panel beside this one in the same row of the other column, or -1.
int row_neighbour(const panel_grid& grid, int slot);

} // namespace kestra
