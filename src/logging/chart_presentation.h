#pragma once
#include "channel/sensor_channel.h"
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace kestra {

// The presentation settings of one trend chart that every measurement log header records, so
// an evaluation program can draw the log the way the station showed it. Colours are 0xBBGGRR.
struct chart_presentation {
    int32_t AXISGRIDCOLOR = 0;
    int32_t LEGENDFONTCOLOR = 0;
    int32_t XAXISLABELFONTCOLOR = 0;
    int32_t YAXISLABELFONTCOLOR = 0;
    int32_t TITLEFONTCOLOR = 0;
    int32_t XAXISTICKCOLOR = 0;
    QString XAXISDATETIMEFORMAT;
    int32_t BACKGROUNDCOLOR = 0;
    int32_t GRIDBACKGROUNDCOLOR = 0;
    int32_t GRIDLINESTYLE = 0;
    double XAXISMIN = 0;   // days since 1899-12-30, local time
    double XAXISSPAN = 0;  // days
    int32_t XAXISTICKS = 0;
    double YAXISMIN = 0;
    double YAXISSPAN = 0;
    int32_t YAXISTICKS = 0;
};

// A date and time as the chart's time axis counts it: days since 1899-12-30 in local time,
// the time of day as the fraction.
double chart_days(const QDateTime& t);

// The visible time spans the operator can choose, in days.
inline constexpr double chart_span_2_min = 1.0 / 720;
inline constexpr double chart_span_15_min = 1.0 / 96;
inline constexpr double chart_span_1_h = 1.0 / 24;
inline constexpr double chart_span_24_h = 1.0;

// The presentation of the six trend charts. The trend chart writes its settings here; until it
// exists, these are the values it will start with. A scrolling chart's visible time axis ends at
// the newest sample, so its start follows the clock: presentation() computes it from the moment
// asked for.
class chart_presentation_table {
public:
    chart_presentation_table();

    // The sixteen values of channel's chart at moment now.
    chart_presentation presentation(int channel, const QDateTime& now) const;

    // The stored values (XAXISMIN is ignored while the axis follows the clock).
    chart_presentation& at(int channel) { return charts_.at(channel); }
    const chart_presentation& at(int channel) const { return charts_.at(channel); }

    // The time range choice applies to all six charts.
    void set_time_span(double days);

private:
    channel_array<chart_presentation> charts_;
};

// The chart as the station sets it up: dark plot area, white labels, value axis 0..150, the
// "2 min" time range.
chart_presentation default_chart_presentation();

} // namespace kestra
