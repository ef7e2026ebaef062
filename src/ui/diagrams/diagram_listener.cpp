/*
 * Forwards the polar block evaluation's notifications to the detail window and the two bar graph
 * windows, skipping any window given as nullptr. It remembers, per channel, the kind of the last
 * announced curve, so that detail_draw_curves can tell the detail window which copy is new.
 */
#include "ui/diagrams/diagram_listener.h"
#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/polar_detail_window.h"

namespace kestra {

diagram_listener::diagram_listener(polar_detail_window* detail, cylinder_bar_window* speed_bars,
                                   cylinder_bar_window* thermo_bars)
    : detail_(detail), speed_bars_(speed_bars), thermo_bars_(thermo_bars)
{
    // Until a curve is announced for a channel, that channel's block is treated as a thermosignal
    // block.
    block_kind_.fill(polar_kind::thermosignal);
}

void diagram_listener::polar_curve_ready(int channel, const polar_curve& curve)
{
    // An out-of-range channel still reaches the callback, but nothing is recorded for it.
    if (is_channel_index(channel))
        block_kind_[static_cast<size_t>(channel)] = curve.kind;
    if (on_curve_)
        on_curve_(channel, curve);
}

void diagram_listener::detail_prepare(int channel)
{
    if (detail_)
        detail_->detail_prepare(channel);
}

void diagram_listener::detail_draw_curves(int channel, const display_copies& copies)
{
    if (detail_ && is_channel_index(channel))
        detail_->draw_curves(channel, block_kind_[static_cast<size_t>(channel)], copies);
}

void diagram_listener::refresh_bargraph(polar_kind kind, int channel)
{
    // Any kind other than angular goes to the thermosignal bar window.
    cylinder_bar_window* window = kind == polar_kind::angular ? speed_bars_ : thermo_bars_;
    if (window)
        window->refresh_bargraph(channel);
}

} // namespace kestra
