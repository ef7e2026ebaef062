/*
 * Provides the diagram_station fixture, which wires the speed and thermosignal bar windows, the
 * detail window, a diagram_listener and a polar_evaluator over shared globals, settings and a
 * channel table. Members are built in declaration order, so the shared objects exist before the
 * windows and evaluator that receive them. Tests load engines with set_engine and push blocks with
 * angular_block or thermo_block, which run the real evaluation. drawn_bars and shown_captions then
 * read the results back from a bar window's widgets.
 */
#pragma once
#include "channel/polar_evaluator.h"
#include "channel/polar_test_engine.h"
#include "config/station_settings.h"
#include "ui/diagrams/bar_graph_kind.h"
#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/diagram_listener.h"
#include "ui/diagrams/polar_detail_window.h"
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <gtest/gtest.h>
#include <algorithm>

namespace kestra::test {

// The three diagram windows fed by the real polar evaluation, as the station wires them.
struct diagram_station : ::testing::Test {
    station_globals globals;
    station_settings settings;
    sensor_channel_table channels;
    // The two bar windows differ only in the kind passed first.
    cylinder_bar_window speed{speed_bar_graph(), globals, settings, channels};
    cylinder_bar_window thermo{thermo_bar_graph(), globals, settings, channels};
    polar_detail_window detail{globals, settings, channels};
    // The listener forwards evaluation results to the three windows, so it must be declared after
    // them.
    diagram_listener listener{&detail, &speed, &thermo};
    polar_evaluator evaluator{channels, globals, settings};

    diagram_station()
    {
        // Channels 0 and 1 exist; channel 2 and above count as not installed.
        globals.sensor_count = 2;
        settings.scale_polar_t = 1;
        settings.scale_polar_a = 1;
        // Without this the evaluator's results would reach no window.
        evaluator.set_listener(&listener);
    }

    void set_engine(int channel, sensor_channel engine_params)
    {
        // Marks the parameter frame loaded and names the location with the one-based channel
        // number, as the window titles show.
        engine_params.params_loaded = true;
        engine_params.location = QStringLiteral("Engine %1").arg(channel + 1);
        channels.at(channel) = engine_params;
    }

    void angular_block(int channel, const sample_block& b)
    {
        // The block is copied into the channel's curve buffer before evaluation, as a received
        // block would be.
        std::copy(b.begin(), b.end(), channels.at(channel).angular_curve.begin());
        evaluator.disp_angular(channel);
    }

    void thermo_block(int channel, const sample_block& b)
    {
        std::copy(b.begin(), b.end(), channels.at(channel).thermo_curve.begin());
        evaluator.disp_thermosignal(channel);
    }
};

// The bars a window draws: the absolute series' first set and the difference series' second.
inline QList<qreal> drawn_bars(cylinder_bar_window& w, int series)
{
    // The chart view is found by the plot name of the window's kind.
    auto* view = w.findChild<QChartView*>(w.kind().plot_name);
    auto* bars = qobject_cast<QBarSeries*>(view->chart()->series().at(series));
    // Returns an empty list when the set holds no values.
    const QBarSet* set = bars->barSets().at(series);
    QList<qreal> values;
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

inline QStringList shown_captions(cylinder_bar_window& w)
{
    QStringList out;
    // Labels Lbl_bar(0) up to max_cylinders − 1 are read in bar order; missing or hidden ones are
    // skipped.
    for (int b = 0; b < max_cylinders; ++b) {
        auto* label = w.findChild<QLabel*>(QStringLiteral("Lbl_bar(%1)").arg(b));
        if (label && !label->isHidden())
            out << label->text();
    }
    return out;
}

} // namespace kestra::test
