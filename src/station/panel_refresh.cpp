#include "station/panel_refresh.h"
#include "config/number_text.h"

namespace kestra {

speed_band speed_trace_band(int32_t overspeed)
{
    if (overspeed < 120)
        return {1, "RPM   "};
    if (overspeed < 400)
        return {5, "RPM /5"};
    if (overspeed < 1400)
        return {10, "RPM /10"};
    if (overspeed < 2900)
        return {20, "RPM /20"};
    return {25, "RPM /25"};
}

chart_sample make_chart_sample(const sensor_channel& ch)
{
    chart_sample s;
    s.values[0] = ch.tsignal;
    if (ch.params_loaded) {
        const speed_band band = speed_trace_band(ch.OVERSPEED);
        s.speed_legend = QString::fromLatin1(band.legend);
        s.values[1] = static_cast<double>(ch.speed) / band.divisor;
    }
    s.values[2] = 100;
    s.values[3] = ch.tvoltage / 2.0;
    s.values[4] = ch.teff_dc;
    s.values[5] = ch.teff_ac;
    return s;
}

evaluator_kind_view make_kind_view(int32_t evaluator_mode, bool* known)
{
    *known = true;
    evaluator_kind_view v;
    switch (evaluator_mode) {
    case 0:
        v.message_text = QStringLiteral("Advanced Evaluator detected ! Logger runs in advanced mode for this evaluator !");
        return v;
    case 1:
        v.xy_plot_visible = true;
        v.diagram_buttons_visible = true;
        v.message_frame_visible = false;
        v.message_text = QStringLiteral("Data for damage localisation not available !");
        return v;
    case evaluator_mode_unknown:
        return v;
    default:
        *known = false;
        return v;
    }
}

instrument_values make_instrument_values(const sensor_channel& ch)
{
    instrument_values v;
    v.thermo_gauge = ch.th_dig_val != 0 ? ch.teff_dc : ch.tsignal;
    v.speed = ch.speed;
    v.thermo_voltage = ch.tvoltage / 100.0;
    v.alarm_level = ch.ALARMLEVEL;
    if (ch.has_ialarm_params) {
        v.dig2_colour = 33023;
        v.dig2_value = ch.dig2_value;
    }
    if (ch.has_ialarm_timing)
        v.impulse_level_label = str_form(ch.IALARMLEVEL) + QStringLiteral("% of");
    if (ch.has_dc_percent)
        v.dc_percent_label = str_form(ch.DCALARMPERCENT) + QStringLiteral("% of");
    bool known = false;
    const evaluator_kind_view kind = make_kind_view(ch.evaluator_mode, &known);
    if (known)
        v.kind = kind;
    return v;
}

} // namespace kestra
