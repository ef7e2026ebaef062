/*
 * Defines the two fixed parameter sets that turn the one bar graph window into either the speed
 * window or the thermosignal window, plus the value axis ranges that window uses. Each set names
 * the window and its texts. It also holds member pointers that pick which station_globals fields
 * record the open window and which sensor_channel arrays feed the bars.
 */
#include "ui/diagrams/bar_graph_kind.h"

namespace kestra {

const bar_graph_kind& speed_bar_graph()
{
    // A function-local static, built on the first call and shared by every window afterwards;
    // callers keep a reference to it.
    static const bar_graph_kind k{polar_kind::angular,
                                  QStringLiteral("frmbarpic"),
                                  QStringLiteral("iPlotX_angle"),
                                  QStringLiteral("Speed difference diagram "),
                                  QStringLiteral("Cylinder speed difference diagram"),
                                  QStringLiteral("Speed absolut"),
                                  QStringLiteral("Speed difference"),
                                  QStringLiteral("RPM"),
                                  QStringLiteral("RPM"),
                                  &station_globals::bar_sensor,
                                  &station_globals::bar_window_open,
                                  &sensor_channel::speed_bar_values,
                                  &sensor_channel::speed_bar_dev};
    return k;
}

const bar_graph_kind& thermo_bar_graph()
{
    static const bar_graph_kind k{polar_kind::thermosignal,
                                  QStringLiteral("Frmbarpic2"),
                                  QStringLiteral("iPlotX_thermo"),
                                  QStringLiteral("Thermosignal difference diagram "),
                                  QStringLiteral("Cylinder thermosignal difference diagram"),
                                  QStringLiteral("Signal absolut"),
                                  QStringLiteral("Signal difference"),
                                  QStringLiteral("Thermosignal in % Alarmlevel"),
                                  QStringLiteral("Thermosignal difference in % to meanvalue"),
                                  &station_globals::thermo_bar_sensor,
                                  &station_globals::thermo_bar_window_open,
                                  &sensor_channel::thermo_bar_values,
                                  &sensor_channel::thermo_bar_dev};
    return k;
}

bar_axis absolute_axis(polar_kind kind, int32_t overspeed)
{
    if (kind == polar_kind::thermosignal)
        return {0, 400, 20};
    if (overspeed < 120)
        return {0, 267, 50};
    if (overspeed < 400)
        return {0, 1344, 100};
    if (overspeed < 1400)
        return {0, 2000, 250};
    if (overspeed < 2900)
        return {0, 6650, 500};
    return {0, 8000, 500};
}

// A span of 80 from -60 gives -60..20 in steps of 10, the same for both kinds.
bar_axis difference_axis() { return {-60, 80, 10}; }

} // namespace kestra
