#pragma once
#include "channel/polar_display_listener.h"
#include "channel/sensor_channel.h"
#include <array>
#include <functional>

namespace kestra {

class cylinder_bar_window;
class polar_detail_window;

// What the polar block evaluation tells the windows, handed on to the diagram windows; the
// panel's polar curve goes to whoever draws the panels. A window that is not given (nullptr)
// is skipped; a window that is closed ignores the calls itself.
class diagram_listener : public polar_display_listener {
public:
    using curve_callback = std::function<void(int channel, const polar_curve& curve)>;

    diagram_listener(polar_detail_window* detail, cylinder_bar_window* speed_bars, cylinder_bar_window* thermo_bars);

    void set_polar_curve_callback(curve_callback callback) { on_curve_ = std::move(callback); }

    void polar_curve_ready(int channel, const polar_curve& curve) override;
    void detail_prepare(int channel) override;
    void detail_draw_curves(int channel, const display_copies& copies) override;
    void refresh_bargraph(polar_kind kind, int channel) override;

private:
    polar_detail_window* detail_;
    cylinder_bar_window* speed_bars_;
    cylinder_bar_window* thermo_bars_;
    curve_callback on_curve_;
    // The kind of the block under evaluation per channel: its curve is announced before the
    // detail display draws, and only that kind's copy is new.
    std::array<polar_kind, channel_count> block_kind_{};
};

} // namespace kestra
