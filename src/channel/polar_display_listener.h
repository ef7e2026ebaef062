#pragma once
#include "channel/polar_block.h"
#include "channel/polar_curve.h"

namespace kestra {

// The latest blocks for the diagram windows. Each window has its own copy of each kind it draws,
// so a block of another system shown in another window never replaces the curve a window is
// drawing.
struct display_copies {
    sample_block detail_thermo{};  // polar detail window, thermosignal block of polar_sensor
    sample_block detail_angular{}; // polar detail window, angular block of polar_sensor
    sample_block speed_bar{};      // speed bar graph, angular block of bar_sensor
    sample_block thermo_bar{};     // thermosignal bar graph, thermosignal block of thermo_bar_sensor
};

// What the polar block evaluation tells the panels and the diagram windows. Every call comes
// from the block evaluation of one channel, on the thread that decoded the block; the default
// bodies ignore it, so a listener implements only what it shows.
class polar_display_listener {
public:
    virtual ~polar_display_listener() = default;

    // Every block: the channel's XY plot replaces the curve trace with these points (none when
    // the block mean is 0 or negative), shows the trace and sets both axes.
    virtual void polar_curve_ready(int /*channel*/, const polar_curve& /*curve*/) {}

    // Polar detail window showing this channel, before the block is copied: draw_scale,
    // draw_engine with mode 2 and draw_refcircle.
    virtual void detail_prepare(int /*channel*/) {}

    // Polar detail window showing this channel, after the copies are filled: the curves its
    // check boxes enable (draw_thermo, draw_thermo_abs, draw_angle) from the detail copies.
    virtual void detail_draw_curves(int /*channel*/, const display_copies& /*copies*/) {}

    // Bar graph window of the kind (angular: speed, thermosignal: thermosignal) showing this
    // channel: the record's bar values are fresh, redraw from them.
    virtual void refresh_bargraph(polar_kind /*kind*/, int /*channel*/) {}
};

} // namespace kestra
