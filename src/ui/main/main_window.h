#pragma once
#include "channel/sensor_channel.h"
#include "station/chart_hold.h"
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace kestra {

class alarm_window;
class cylinder_bar_window;
class diagram_listener;
class polar_detail_window;
class sensor_panel;
class station;
struct chart_sample;
struct polar_curve;

// The station's one permanent window: six panels in two columns of three rows, each a sensor
// frame over its trend chart; the status text, the time ranges and the menus. It mirrors the
// core's models and forwards the operator's commands; it decides nothing itself.
class main_window : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int status_text_height = 96;
    static constexpr int frame_height = 150;
    static constexpr int mirror_interval_ms = 100;

    explicit main_window(station& st, QWidget* parent = nullptr);
    ~main_window() override;

    // The window steps of the start-up: panels' initial state and the caption.
    void set_up_panels();

    // Copies whatever the core changed into the widgets (lamps, labels, gauges, captions).
    void mirror_tick();
    // One sample per started panel (the core's chart refresh).
    void chart_sample_ready(int slot, const chart_sample& sample);
    // The hold timer of a chart.
    void chartres_tick(int slot);

    // A new polar curve for a panel's XY plot (every complete block).
    void show_polar_curve(int channel, const polar_curve& curve);

    void select_time_range(int k);
    void toggle_zoom(int slot);
    void chart_clicked(int slot);
    void printplot(int slot, const QString& pdf_file = QString());

    sensor_panel& panel(int slot);
    alarm_window& alarm() { return *alert_; }
    cylinder_bar_window& speed_bars() { return *speed_bars_; }
    cylinder_bar_window& thermo_bars() { return *thermo_bars_; }
    polar_detail_window& detail_window() { return *detail_; }
    // Replaces the operator's answer to inhibit_restart_dialog (tests).
    std::function<bool(int slot)> confirm_inhibit_restart;
    // The comment lines of the last print (they exist only on the page).
    const QStringList& last_print_comments() const { return last_print_comments_; }

signals:
    void tcp_setup_requested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    void build_bottom();
    void lay_out();
    void cancel_enlargements();
    void inhibit_restart_requested(int slot);
    void diagram_requested(int slot, bool thermo);
    void mirror_menus();
    void record_chart_presentations();

    station& st_;
    QWidget* central_ = nullptr;
    std::array<sensor_panel*, channel_count> panels_{};
    std::array<chart_hold, channel_count> holds_{};
    std::array<QTimer, channel_count> Timer_chartres_;
    QPlainTextEdit* Text_status_ = nullptr;
    QLabel* Lbl_KS_logger_ = nullptr;
    QLabel* status_panel_ = nullptr;
    std::array<QRadioButton*, 4> opt_res_{};
    QAction* startstop_ = nullptr;
    QAction* setup_ = nullptr;
    QAction* Quit_ = nullptr;
    std::array<QAction*, channel_count> start_channel_{};
    QTimer mirror_timer_;
    alarm_window* alert_ = nullptr;
    // The diagram windows live as long as the main window; the listener hands them the blocks.
    cylinder_bar_window* speed_bars_ = nullptr;
    cylinder_bar_window* thermo_bars_ = nullptr;
    polar_detail_window* detail_ = nullptr;
    std::unique_ptr<diagram_listener> diagrams_;
    int16_t print_selection_ = 0;
    qsizetype shown_status_chars_ = 0;
    QStringList last_print_comments_;
};

} // namespace kestra
