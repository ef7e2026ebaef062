#pragma once
#include <QObject>
#include <QString>
#include <optional>
#include "station/panel_model.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kestra {

struct sensor_channel;
struct chart_sample;

namespace ui {
class angular_dial;
class elided_label;
class linear_gauge;
class numeric_display;
class round_lamp;
class seven_segment_display;
class trend_chart;
class xy_plot;
} // namespace ui

// The widgets of one panel slot: the sensor frame with its instruments, lamps, labels, XY plot
// and buttons, and the trend chart below it. The panel only shows what the core decided.
class sensor_panel : public QObject {
    Q_OBJECT
public:
    sensor_panel(int slot, QWidget* parent);

    // Initial state of a configured slot or an unused one ("not installed").
    void set_up_configured(const sensor_channel& ch, bool xy_tha, bool xy_tmv, bool xy_theff, bool xy_theff_AC);
    void set_up_unused();

    // Lamps, labels, gauge scale, XY traces: what the core's model says now.
    void mirror(const panel_model& model);
    // One refresh tick of a started channel: the chart's new sample.
    void append_sample(const chart_sample& sample, qint64 now_ms);
    void set_thermo_label(bool effective);
    void set_relay_texts(const sensor_channel& ch);

    // The frame's height with every caption, and the least it gives way to on a short screen:
    // compact, without the captions over the speed and thermovoltage digits (the dial beside
    // them says RPM, the display its mV).
    int full_frame_height();
    int least_frame_height();
    void set_compact(bool compact);

    int slot() const { return slot_; }
    QGroupBox* frame() const { return frame_; }
    ui::trend_chart* chart() const { return chart_; }
    ui::xy_plot* xy() const { return xy_plot_; }
    QPushButton* zoom_button() const { return zoom_button_; }

signals:
    void inhibit_label_double_clicked(int slot);
    void thermo_label_double_clicked(int slot);
    void zoom_clicked(int slot);
    void xy_clicked(int slot);
    void speed_diagram_clicked(int slot);
    void thermo_diagram_clicked(int slot);
    void chart_clicked(int slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int slot_;
    QGroupBox* frame_;
    ui::trend_chart* chart_;
    ui::xy_plot* xy_plot_;
    ui::linear_gauge* thermo_gauge_;
    ui::angular_dial* speed_dial_;
    ui::seven_segment_display* speed_digits_;
    ui::seven_segment_display* alarm_level_digits_;
    ui::seven_segment_display* impulse_level_digits_;
    ui::numeric_display* thermo_digits_;
    ui::numeric_display* thermo_voltage_display_;
    QLabel* thermo_label_;
    ui::round_lamp* ready_lamp_;
    ui::round_lamp* prealarm_lamp_;
    ui::round_lamp* main_alarm_lamp_;
    ui::elided_label* relay1_label_;
    ui::elided_label* relay2_label_;
    QLabel* inhibit_label_;
    QLabel* inhibit_time_label_;
    QGroupBox* message_frame_;
    QLabel* message_label_;
    QLabel* impulse_timing_label_;
    QLabel* dc_percent_label_;
    QPushButton* zoom_button_;
    QPushButton* speed_diagram_button_;
    QPushButton* thermo_diagram_button_;
    std::optional<speed_gauge_model> shown_gauge_;
    QLabel* speed_caption_;
    QLabel* thermo_voltage_caption_;
    std::optional<int> full_height_;
};

} // namespace kestra
