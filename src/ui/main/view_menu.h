#pragma once
#include "channel/sensor_channel.h"
#include <array>
#include <functional>

class QMenu;
class QMenuBar;

namespace kestra {

// "View": the keyboard's way to what the panels offer the mouse only. The status window and the
// software info (double-clicks on the status text and the product label), and per system its
// chart hold (a click on the chart), its detail display (a click on the XY plot), the digits'
// Tsig/Teff switch (a double-click on their label) and the alarm inhibit restart (a double-click
// on the inhibit label).
struct view_menu_handlers {
    std::function<void()> status_window;
    std::function<void()> software_info;
    std::function<void(int slot)> hold_chart;
    std::function<void(int slot)> detail_display;
    std::function<void(int slot)> switch_thermo_digits;
    std::function<void(int slot)> restart_inhibit;
    // Ends the login at once; the panels and alarms go on.
    std::function<void()> lock;
};

// The menu, added to the bar; one submenu per system, to be enabled for installed systems only.
std::array<QMenu*, channel_count> add_view_menu(QMenuBar& bar, const view_menu_handlers& handlers);

} // namespace kestra
