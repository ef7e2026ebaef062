#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <array>
#include <optional>

namespace kestra {

// What one refresh tick shows for a started channel: the trend chart sample and the
// instruments. Pure: computed from the record, applied by the window.
struct chart_sample {
    std::array<std::optional<double>, 6> values; // trace 1 is empty until the parameters are known
    std::optional<QString> speed_legend;         // the legend name of trace 1, when it is written
};

// The evaluator kind decides whether the polar plot and the diagram buttons are offered.
struct evaluator_kind_view {
    bool xy_plot_visible = false;
    bool diagram_buttons_visible = false;
    bool message_frame_visible = true;
    std::optional<QString> message_text; // Lbl_dama, when the kind sets it
};

struct instrument_values {
    double thermo_gauge = 0;      // Gauge_thermo and digi_Thermo
    double speed = 0;             // drehzahl and dig_drehzahl
    double thermo_voltage = 0;    // t_mv
    int32_t alarm_level = 0;      // dig_sens
    int32_t dig2_colour = 85;     // dig_sens2 colour, 0xBBGGRR
    std::optional<int32_t> dig2_value;
    std::optional<QString> impulse_level_label; // lbl_aimplevel
    std::optional<QString> dc_percent_label;    // Lbl_dc_percent
    std::optional<evaluator_kind_view> kind;    // absent: an unknown kind changes nothing
};

// Divisor and legend of the speed trace by overspeed band.
struct speed_band {
    int divisor;
    const char* legend;
};
speed_band speed_trace_band(int32_t overspeed);

chart_sample make_chart_sample(const sensor_channel& ch);
instrument_values make_instrument_values(const sensor_channel& ch);
evaluator_kind_view make_kind_view(int32_t evaluator_mode, bool* known);

// The four chart time ranges and their visible spans in days.
struct time_range {
    const char* caption;
    double span_days;
};
inline constexpr std::array<time_range, 4> time_ranges{
    {{"2 min", 1.0 / 720}, {"15 min", 1.0 / 96}, {"1 h", 1.0 / 24}, {"24 h", 1.0}}};

} // namespace kestra
