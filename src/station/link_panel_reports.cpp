/*
 * Shows the link's reports on the panel models and status text: status lines are stamped with the
 * clock's time, the status bar text goes to the shared panels, and the per-channel reports set the
 * speed gauge limits, the lamps and inhibit labels, or blank the displays when the link is lost.
 * Every per-channel report ends with mark_changed, so the window repaints that panel.
 */
#include "station/link_panel_reports.h"
#include "station/panel_model.h"
#include "station/status_text.h"

namespace kestra {

link_panel_reports::link_panel_reports(station_panels& panels, status_text& status, const clock& clk)
    : panels_(panels), status_(status), clock_(clk)
{
}

void link_panel_reports::status_line(const QString& text) { status_.append_stamped(clock_, text); }

void link_panel_reports::trim_status_text() { status_.cap(); }

void link_panel_reports::status_bar(const QString& text) { panels_.set_status_bar_text(text); }

void link_panel_reports::speed_limits(int channel, int32_t rated_speed, int32_t overspeed)
{
    // at throws for a channel outside the range before anything is changed.
    speed_gauge_model& gauge = panels_.at(channel).speed_gauge;
    // A limit of 10 or less is no limit the Evaluator really has: the marker stays where it was.
    if (rated_speed > 10)
        gauge.limit_rated = rated_speed;
    if (overspeed > 10)
        gauge.limit_overspeed = overspeed;
    // The scale follows the overspeed given even when its marker stays: an overspeed of 5 sets a
    // 120 scale with 13 ticks.
    set_speed_gauge_scale(gauge, overspeed);
    panels_.mark_changed(channel);
}

void link_panel_reports::status_shown(int channel, const status_display& shown)
{
    panel_model& panel = panels_.at(channel);
    panel.LED_Alarm = shown.alarm_lamp;
    panel.LED_prealarm = shown.prealarm_lamp;
    panel.LED_Rdy = shown.ready_lamp;
    // While the inhibit runs, both alarm relay labels hide and the inhibit labels show instead.
    panel.Lbl_alm1_visible = !shown.inhibit_active;
    panel.lbl_alm2_visible = !shown.inhibit_active;
    panel.Lbl_alminhibit_visible = shown.inhibit_active;
    panel.Lbl_inhtime_visible = shown.inhibit_active;
    // The remaining time is left as it was once the inhibit ends; its label is hidden then.
    if (shown.inhibit_active)
        panel.Lbl_inhtime_caption = QString::number(shown.inhibit_remaining);
    panels_.mark_changed(channel);
}

void link_panel_reports::connection_lost(int channel)
{
    panel_model& panel = panels_.at(channel);
    // The inhibit labels and the thermosignal gauge are left as they were.
    panel.xy_trace1_visible = false;
    panel.xy_trace2_visible = false;
    panel.drehzahl = 0;
    panel.dig_drehzahl = 0;
    panel.digi_Thermo = 0;
    panel.t_mv = 0;
    panel.LED_Alarm = false;
    panel.LED_prealarm = false;
    panel.LED_Rdy = false;
    panels_.mark_changed(channel);
}

} // namespace kestra
