#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include <QString>

namespace kestra {

class operator_prompts;

// What opening a diagram window for a panel slot came to.
enum class diagram_open_result {
    opened,
    not_installed,         // the slot has no sensor system (slot + 1 above sensor_count)
    parameters_not_loaded, // a bar graph before the first parameter frame: tell the operator
};

// The checks before a diagram window opens for a slot. The bar graphs need the parameter frame
// (they have no bars without NUMZYL); the detail display opens without it.
diagram_open_result check_diagram_open(const station_globals& globals, const sensor_channel_table& channels,
                                       int slot, bool needs_parameters);

// The message of a bar graph asked for before the parameter frame arrived.
void show_parameters_not_loaded(operator_prompts& prompts);

// A window caption: the fixed part followed by the operator's location, which is shown as it
// stands (a "[*]" in it is not Qt's modification marker).
QString diagram_caption(const QString& prefix, const QString& location);

} // namespace kestra
