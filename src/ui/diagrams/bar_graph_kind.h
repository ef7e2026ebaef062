#pragma once
#include "channel/polar_block.h"
#include "channel/station_globals.h"
#include <QString>

namespace kestra {

// Range and tick spacing of a value axis of a bar graph.
struct bar_axis {
    double minimum = 0;
    double span = 0;
    double tick = 0;
};

// Everything the speed and the thermosignal bar graph windows differ in. The window is one
// class; these parameters make it the one or the other.
struct bar_graph_kind {
    polar_kind kind = polar_kind::angular; // the block kind the window shows
    QString window_name;                   // frmbarpic, Frmbarpic2
    QString plot_name;                     // iPlotX_angle, iPlotX_thermo
    QString caption_prefix;                // followed by the location
    QString plot_title;
    QString absolute_title;
    QString difference_title;
    QString absolute_axis_title;
    QString difference_axis_title;
    int16_t station_globals::*sensor;      // bar_sensor, thermo_bar_sensor
    bool station_globals::*window_open;    // bar_window_open, thermo_bar_window_open
    std::array<int32_t, max_cylinders> sensor_channel::*values;
    std::array<double, max_cylinders> sensor_channel::*deviations;
};

const bar_graph_kind& speed_bar_graph();
const bar_graph_kind& thermo_bar_graph();

// The absolute value axis: the speed axis grows with OVERSPEED (267, 1344, 2000, 6650 or 8000
// rpm), the thermosignal axis is always 0..400 % in steps of 20.
bar_axis absolute_axis(polar_kind kind, int32_t overspeed);

// The deviation axis of both windows: -60..20.
bar_axis difference_axis();

// Colours of the two bar channels (0xBBGGRR): absolute values blue, deviations purple.
inline constexpr int absolute_bar_colour = 0xFF0000;
inline constexpr int difference_bar_colour = 0xC000C0;

} // namespace kestra
