#pragma once
#include "channel/sensor_channel.h"
#include "ui/diagrams/bar_graph_kind.h"
#include "ui/diagrams/diagram_open.h"
#include <QWidget>
#include <array>

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QCategoryAxis;
class QBarCategoryAxis;

namespace kestra {

struct station_settings;

// A cylinder bar graph window: one bar pair per cylinder of one sensor system, its absolute
// value and its deviation from the cycle mean, redrawn from the record's bar values on every
// block of that system. The same class is the speed window (frmbarpic) and the thermosignal
// window (Frmbarpic2); bar_graph_kind says which. Modeless.
class cylinder_bar_window : public QWidget {
    Q_OBJECT
public:
    cylinder_bar_window(const bar_graph_kind& kind, station_globals& globals, const station_settings& settings,
                        const sensor_channel_table& channels, QWidget* parent = nullptr);

    // Shows the window for the panel slot's system: caption, the sensor number and the open
    // flag; the bars of the previous system are removed until the first block arrives (open
    // for the same system, it keeps its bars). Nothing changes when the slot has no system or
    // (result parameters_not_loaded) no parameters yet.
    diagram_open_result open_for(int slot);

    // A block of the channel has been evaluated into its record's bar values. Ignored unless
    // the window is open for that channel.
    void refresh_bargraph(int channel);

    const bar_graph_kind& kind() const { return kind_; }
    bool is_open_for(int channel) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void write_labels(const sensor_channel& ch, int count);
    void place_labels();
    void set_bar_count(int count);
    void set_absolute_axis(const bar_axis& range);

    const bar_graph_kind& kind_;
    station_globals& globals_;
    const station_settings& settings_;
    const sensor_channel_table& channels_;
    QChart* chart_;
    QChartView* plot_;
    QBarSeries* absolute_series_;
    QBarSeries* difference_series_;
    QBarSet* absolute_;
    QBarSet* difference_;
    QBarSet* absolute_gap_;
    QBarSet* difference_gap_;
    QBarCategoryAxis* x_axis_;
    QCategoryAxis* absolute_axis_ = nullptr;
    QCategoryAxis* difference_axis_;
    std::array<QLabel*, max_cylinders> bar_labels_{};
    QLabel* cylinder_caption_;
    QLabel* stroke_label_;
    QLabel* cylinder_count_label_;
    int shown_bars_ = 0;
};

} // namespace kestra
