#pragma once
#include "access/roles.h"
#include "channel/sensor_channel.h"
#include "station/chart_hold.h"
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTimer;

namespace kestra {

class alarm_list_window;
class alarm_window;
class chart_refill;
class cylinder_bar_window;
class diagram_listener;
class journal_window;
class polar_detail_window;
class sensor_panel;
class station;
class tcp_setup_window;
struct chart_sample;
struct polar_curve;

// The station's one permanent window: six panels in two columns of three rows, each a sensor
// frame over its trend chart; the status text, the time ranges and the menus. It repaints what
// the core says changed and forwards the operator's commands; it decides nothing itself.
class main_window : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int status_text_height = 96;
    // The least height of a chart before its sensor frame gives way: four value labels (0, 50,
    // 100, 150), the time labels under the plot and the six legend entries in two columns.
    static constexpr int chart_least_height = 90;

    explicit main_window(station& st, QWidget* parent = nullptr);
    ~main_window() override;

    // The window steps of the start-up: panels' initial state and the caption.
    void set_up_panels();

    // One sample per started panel (the core's chart refresh).
    void chart_sample_ready(int slot, const chart_sample& sample);
    // After the start-up: the started panels' charts get their last 24 h from the logs, read in
    // the background while the live samples wait their turn.
    void refill_charts();
    // The clock was set by delta_ms: the charts' times move with it.
    void follow_clock_step(qint64 delta_ms);
    const chart_refill* refill() const { return refill_.get(); }
    // The hold timer of a chart.
    void chart_hold_tick(int slot);

    // A new polar curve for a panel's XY plot (every complete block).
    void show_polar_curve(int channel, const polar_curve& curve);

    void select_time_range(int k);
    void toggle_zoom(int slot);
    void chart_clicked(int slot);
    // Asks for a printer, then prints the chart page of a slot on it.
    void printplot(int slot);

    sensor_panel& panel(int slot);
    alarm_window& alarm() { return *alarm_window_; }
    alarm_list_window& alarm_list() { return *alarm_list_window_; }
    cylinder_bar_window& speed_bars() { return *speed_bars_; }
    cylinder_bar_window& thermo_bars() { return *thermo_bars_; }
    polar_detail_window& detail_window() { return *detail_; }

    // What asks for a login when the person at the screen may not do an action (nothing: any
    // login); true when they may afterwards. The login dialog unless a test puts another.
    using login_prompt = std::function<bool(std::optional<action>)>;
    void set_login_prompt(login_prompt prompt) { login_prompt_ = std::move(prompt); }
    // True when what is on the screen may do the action now, after a login if one is needed.
    bool permitted(action what);
    void open_users_window();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    void build_bottom();
    void follow_the_core();
    void lay_out();
    void cancel_enlargements();
    void set_enlarged(int slot, bool enlarged);
    void inhibit_restart_requested(int slot);
    void open_status_window();
    void open_software_info();
    void diagram_requested(int slot, bool thermo);
    void open_tcp_setup();
    void open_alarm_journal();
    // A permanent warning in the status bar while the alarm cannot be heard.
    void show_sound_problems();
    void set_sound_warning(const QString& problem);
    // A new main alarm: the diagram windows step aside, then the alarm window shows.
    void show_alarm_window();
    void panel_changed(int slot);
    void mirror_panel(int slot);
    void mirror_status_bar();
    void mirror_menus();
    void mirror_login();
    void add_login_menu(QMenu& file);
    void resync_status_text();
    void record_chart_presentations();

    station& st_;
    QWidget* central_ = nullptr;
    std::array<sensor_panel*, channel_count> panels_{};
    // A slot whose repaint is already queued for this turn of the event loop.
    std::array<bool, channel_count> panel_repaint_queued_{};
    std::array<chart_hold, channel_count> chart_holds_{};
    std::array<QTimer*, channel_count> chart_hold_timers_{};
    QPlainTextEdit* status_box_ = nullptr;
    QLabel* product_label_ = nullptr;
    QLabel* time_range_heading_ = nullptr;
    QLabel* status_bar_label_ = nullptr;
    QLabel* sound_warning_ = nullptr;
    QLabel* login_status_ = nullptr;
    login_prompt login_prompt_;
    std::array<QRadioButton*, 4> time_range_buttons_{};
    QAction* start_stop_all_action_ = nullptr;
    QAction* setup_action_ = nullptr;
    QAction* quit_action_ = nullptr;
    QAction* log_in_action_ = nullptr;
    QAction* log_out_action_ = nullptr;
    QAction* users_action_ = nullptr;
    std::array<QAction*, channel_count> start_channel_actions_{};
    std::array<QMenu*, channel_count> system_menus_{};
    // Top-level, not a child: a window-modal dialog of this window leaves it free.
    std::unique_ptr<alarm_window> alarm_window_;
    std::unique_ptr<alarm_list_window> alarm_list_window_;
    // The diagram windows live as long as the main window; the listener hands them the blocks.
    cylinder_bar_window* speed_bars_ = nullptr;
    cylinder_bar_window* thermo_bars_ = nullptr;
    polar_detail_window* detail_ = nullptr;
    std::unique_ptr<diagram_listener> diagrams_;
    std::unique_ptr<chart_refill> refill_;
    // Made on first use, then shown again with the journal read anew.
    QPointer<journal_window> journal_window_;
    int clock_listener_ = 0;
    // Made on first use as a child of this window and then only hidden, so the Modbus connection
    // outlives its window.
    QPointer<tcp_setup_window> tcp_setup_;
    QPointer<QWidget> users_window_;
    int16_t print_selection_ = 0;
};

} // namespace kestra
