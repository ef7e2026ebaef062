#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <array>
#include <optional>

namespace kestra {

struct panel_model;

// What one refresh tick shows for a started channel: the trend chart sample and the
// instruments, computed from the record; the window applies them.
struct chart_sample {
    std::array<std::optional<double>, 6> values; // trace 1 is empty until the parameters are known
    std::optional<QString> speed_legend;         // the legend name of trace 1, when it is written
};

// Divisor and legend of the speed trace by overspeed band.
struct speed_band {
    int divisor;
    const char* legend;
};
speed_band speed_trace_band(int32_t overspeed);

chart_sample make_chart_sample(const sensor_channel& ch);

// The six trace values of a record: thermosignal, speed over its band's divisor (none while the
// divisor is unknown, 0), the alarm line at 100 %, Tvoltage / 2, Teff DC and Teff AC. The live
// chart and the chart refilled from the logs both draw these.
std::array<std::optional<double>, 6> chart_trace_values(int32_t tsignal, int32_t speed, int32_t tvoltage,
                                                        int32_t teff_dc, int32_t teff_ac, int speed_divisor);

// The instruments and the Evaluator kind of a started panel at a refresh tick.
void apply_refresh(panel_model& panel, const sensor_channel& ch);

// The four chart time ranges and their visible spans in days.
struct time_range {
    const char* caption;
    double span_days;
};
inline constexpr std::array<time_range, 4> time_ranges{
    {{"2 min", 1.0 / 720}, {"15 min", 1.0 / 96}, {"1 h", 1.0 / 24}, {"24 h", 1.0}}};

} // namespace kestra
