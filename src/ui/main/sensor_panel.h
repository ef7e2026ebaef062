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

    int slot() const { return slot_; }
    QGroupBox* frame() const { return Frame_sensor; }
    ui::trend_chart* chart() const { return chart_; }
    ui::xy_plot* xy() const { return XYplot; }
    QPushButton* zoom_button() const { return cmd_zoom_xy; }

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
    QGroupBox* Frame_sensor;
    ui::trend_chart* chart_;
    ui::xy_plot* XYplot;
    ui::linear_gauge* Gauge_thermo;
    ui::angular_dial* drehzahl;
    ui::seven_segment_display* dig_drehzahl;
    ui::seven_segment_display* dig_sens;
    ui::seven_segment_display* dig_sens2;
    ui::numeric_display* digi_Thermo;
    ui::numeric_display* t_mv;
    QLabel* Label4;
    ui::round_lamp* LED_Rdy;
    ui::round_lamp* LED_prealarm;
    ui::round_lamp* LED_Alarm;
    QLabel* Lbl_alm1;
    QLabel* lbl_alm2;
    QLabel* Lbl_alminhibit;
    QLabel* Lbl_inhtime;
    QGroupBox* Frame_message;
    QLabel* Lbl_dama;
    QLabel* lbl_aimplevel;
    QLabel* Lbl_dc_percent;
    QPushButton* cmd_zoom_xy;
    QPushButton* Cmd_diagramm;
    QPushButton* Cmd_diagramm2;
    std::optional<speed_gauge_model> shown_gauge_;
};

} // namespace kestra
