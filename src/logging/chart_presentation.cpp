/*
 * Builds the per-channel trend chart settings. All six charts start from one default, the time
 * span is set for all at once, and each request computes the axis start from the moment given.
 */
#include "logging/chart_presentation.h"

namespace kestra {

namespace {
constexpr double ms_per_day = 86400000.0;
constexpr int32_t white = 0xFFFFFF;
constexpr int32_t black = 0x000000;
constexpr int32_t grey = 0x808080;
constexpr int32_t dotted_grid = 2;
} // namespace

double chart_days(const QDateTime& t)
{
    // Day 0 of the chart's count; for example, noon on 1899-12-31 gives 1 + 43200000 / 86400000 =
    // 1.5.
    static const QDate epoch(1899, 12, 30);
    return static_cast<double>(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / ms_per_day;
}

chart_presentation default_chart_presentation()
{
    chart_presentation p;
    p.AXISGRIDCOLOR = grey;
    p.LEGENDFONTCOLOR = white;
    p.XAXISLABELFONTCOLOR = white;
    p.YAXISLABELFONTCOLOR = white;
    p.TITLEFONTCOLOR = white;
    p.XAXISTICKCOLOR = white;
    p.XAXISDATETIMEFORMAT = QStringLiteral("d/m hh:nn:ss");
    p.BACKGROUNDCOLOR = black;
    p.GRIDBACKGROUNDCOLOR = black;
    p.GRIDLINESTYLE = dotted_grid;
    p.XAXISSPAN = chart_span_2_min;
    p.XAXISTICKS = 5;
    p.YAXISMIN = 0;
    p.YAXISSPAN = 150;
    p.YAXISTICKS = 7;
    return p;
}

chart_presentation_table::chart_presentation_table() { charts_.fill(default_chart_presentation()); }

chart_presentation chart_presentation_table::presentation(int channel, const QDateTime& now) const
{
    chart_presentation p = charts_.at(channel);
    // Makes the axis end at now: with the 2 min span, XAXISMIN is now minus 1/720 day. Whatever
    // XAXISMIN was stored is replaced in the copy.
    p.XAXISMIN = chart_days(now) - p.XAXISSPAN;
    return p;
}

void chart_presentation_table::set_time_span(double days)
{
    for (int c = 0; c < channel_count; ++c)
        charts_.at(c).XAXISSPAN = days;
}

} // namespace kestra
