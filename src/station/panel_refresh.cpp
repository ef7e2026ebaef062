/*
 * Turns a channel's values into what its panel and trend chart show. speed_trace_band picks the
 * speed divisor and legend from the overspeed limit, chart_trace_values derives the six trace
 * values, make_chart_sample joins the two, and apply_refresh copies the display values and
 * Evaluator mode into a panel model.
 */
#include "station/panel_refresh.h"
#include "channel/value_units.h"
#include "config/number_text.h"
#include "station/panel_model.h"

namespace kestra {

speed_band speed_trace_band(int32_t overspeed)
{
    // With an overspeed of 1000 the divisor is 10, so a speed of 850 plots as 85.0.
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

std::array<std::optional<double>, 6> chart_trace_values(int32_t tsignal, int32_t speed, int32_t tvoltage,
                                                        int32_t teff_dc, int32_t teff_ac, int speed_divisor)
{
    std::array<std::optional<double>, 6> v;
    v[0] = tsignal;
    // A divisor of 0, as before the parameters are loaded, leaves the speed trace empty.
    if (speed_divisor > 0)
        v[1] = static_cast<double>(speed) / speed_divisor;
    v[2] = 100;
    // A tvoltage of 30 plots as 15.0.
    v[3] = tvoltage / 2.0;
    v[4] = teff_dc;
    v[5] = teff_ac;
    return v;
}

chart_sample make_chart_sample(const sensor_channel& ch)
{
    chart_sample s;
    int divisor = 0;
    if (ch.params_loaded) {
        const speed_band band = speed_trace_band(ch.OVERSPEED);
        s.speed_legend = QString::fromLatin1(band.legend);
        divisor = band.divisor;
    }
    s.values = chart_trace_values(ch.tsignal, ch.speed, ch.tvoltage, ch.teff_dc, ch.teff_ac, divisor);
    return s;
}

void apply_refresh(panel_model& panel, const sensor_channel& ch)
{
    // A non-zero th_dig_val shows teff_dc on both thermo displays instead of tsignal.
    const int32_t thermo = ch.th_dig_val != 0 ? ch.teff_dc : ch.tsignal;
    panel.Gauge_thermo = thermo;
    panel.digi_Thermo = thermo;
    panel.drehzahl = ch.speed;
    panel.dig_drehzahl = ch.speed;
    panel.t_mv = physical_value(unit_tvoltage, ch.tvoltage);
    panel.dig_sens = ch.ALARMLEVEL;
    if (ch.has_ialarm_params) {
        panel.dig_sens2_colour = 33023;
        panel.dig_sens2_value = ch.dig2_value;
    } else {
        // Without impulse alarm parameters only the colour dims; the last value stays, as do both
        // optional labels when their flags are off.
        panel.dig_sens2_colour = 85;
    }
    if (ch.has_ialarm_timing)
        panel.lbl_aimplevel = str_form(ch.IALARMLEVEL) + QStringLiteral("% of");
    if (ch.has_dc_percent)
        panel.Lbl_dc_percent = str_form(ch.DCALARMPERCENT) + QStringLiteral("% of");
    apply_evaluator_mode(panel, ch.evaluator_mode);
}

} // namespace kestra
