#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestra {

// What one sensor panel of the main window shows, as plain data. The core sets it (frame
// decoder, status evaluation, watchdog, refresh) and marks it changed through station_panels;
// the main window mirrors it when told and clears `changed` when it has done so. Names follow
// the panel's controls.
struct speed_gauge_model {
    int32_t scale_max = 1000;   // drehzahl: end of the scale
    int32_t major_ticks = 11;
    // The two limit markers: rated speed and overspeed. Set only from values above 10.
    int32_t limit_rated = 0;
    int32_t limit_overspeed = 0;
};

inline constexpr char evaluator_mode_advanced_text[] =
    "Advanced Evaluator detected ! Logger runs in advanced mode for this evaluator !";
inline constexpr char evaluator_mode_standard_text[] = "Data for damage localisation not available !";

struct panel_model {
    // Lamps.
    bool LED_Alarm = false;
    bool LED_prealarm = false;
    bool LED_Rdy = false;

    // Alarm relay and alarm inhibit labels.
    bool Lbl_alm1_visible = true;
    bool lbl_alm2_visible = true;
    bool Lbl_alminhibit_visible = false;
    bool Lbl_inhtime_visible = false;
    QString Lbl_inhtime_caption;

    speed_gauge_model speed_gauge;

    // Curve traces of the XY plot: 1 thermosignal, 2 angular.
    bool xy_trace1_visible = false;
    bool xy_trace2_visible = false;

    // Display values: what the instruments show until the next refresh.
    int32_t drehzahl = 0;        // speed gauge
    int32_t dig_drehzahl = 0;    // digital speed display
    int32_t digi_Thermo = 0;     // digital thermosignal display
    int32_t Gauge_thermo = 0;    // thermosignal gauge
    double t_mv = 0;             // thermo voltage display
    int32_t dig_sens = 0;        // alarm level
    int32_t dig_sens2_colour = 85; // 0xBBGGRR: dim while the Evaluator sends no impulse alarm set
    std::optional<int32_t> dig_sens2_value;
    std::optional<QString> lbl_aimplevel;  // set while the impulse alarm timing is known
    std::optional<QString> Lbl_dc_percent; // set while the DC alarm percentage is known

    // Evaluator kind (evaluator_mode): XY plot and difference-diagram buttons, message frame.
    bool XYplot_visible = false;
    bool Cmd_diagramm_visible = false;
    bool Frame_message_visible = true;
    QString Lbl_dama = QString::fromLatin1(evaluator_mode_standard_text);

    bool changed = false;
};

// The six panels and the first panel of the status bar, which all channels share.
struct station_panels {
    std::array<panel_model, channel_count> slot_panels{};
    QString status_bar_text;
    bool status_bar_changed = false;
    // Told of every change, so the window repaints what changed instead of polling.
    std::function<void(int slot)> on_panel_changed;
    std::function<void()> on_status_bar_changed;

    panel_model& at(int slot)
    {
        if (!is_channel_index(slot))
            throw_bad_channel_index(slot);
        return slot_panels[static_cast<size_t>(slot)];
    }
    const panel_model& at(int slot) const
    {
        if (!is_channel_index(slot))
            throw_bad_channel_index(slot);
        return slot_panels[static_cast<size_t>(slot)];
    }

    void mark_changed(int slot)
    {
        at(slot).changed = true;
        if (on_panel_changed)
            on_panel_changed(slot);
    }

    void set_status_bar_text(const QString& text)
    {
        if (status_bar_text == text)
            return;
        status_bar_text = text;
        status_bar_changed = true;
        if (on_status_bar_changed)
            on_status_bar_changed();
    }
};

// The speed gauge's scale follows the overspeed limit.
inline void set_speed_gauge_scale(speed_gauge_model& gauge, int32_t overspeed)
{
    if (overspeed < 120) {
        gauge.scale_max = 120;
        gauge.major_ticks = 13;
    } else if (overspeed < 300) {
        gauge.scale_max = 300;
        gauge.major_ticks = 11;
    } else if (overspeed < 700) {
        gauge.scale_max = 700;
        gauge.major_ticks = 8;
    } else if (overspeed < 1400) {
        gauge.scale_max = 1400;
        gauge.major_ticks = 9;
    } else if (overspeed < 2900) {
        gauge.scale_max = 3000;
        gauge.major_ticks = 7;
    } else {
        gauge.scale_max = 4000;
        gauge.major_ticks = 9;
    }
}

// The Evaluator kind as the refresh shows it: 0 advanced, 1 standard, 99 not yet known; any
// other value changes nothing.
inline void apply_evaluator_mode(panel_model& panel, int32_t evaluator_mode)
{
    switch (evaluator_mode) {
    case 0:
        panel.XYplot_visible = false;
        panel.Cmd_diagramm_visible = false;
        panel.Frame_message_visible = true;
        panel.Lbl_dama = QString::fromLatin1(evaluator_mode_advanced_text);
        break;
    case 1:
        panel.XYplot_visible = true;
        panel.Cmd_diagramm_visible = true;
        panel.Frame_message_visible = false;
        panel.Lbl_dama = QString::fromLatin1(evaluator_mode_standard_text);
        break;
    case evaluator_mode_unknown:
        panel.XYplot_visible = false;
        panel.Cmd_diagramm_visible = false;
        panel.Frame_message_visible = true;
        break;
    default:
        return;
    }
}

} // namespace kestra
