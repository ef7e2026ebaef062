#pragma once
#include "channel/sensor_channel.h"
#include <QDialog>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace kestra {

namespace ui {
class evaluator_param_page;
}

class ini_store;
class operator_prompts;
struct menu_model;
struct station_globals;
struct station_settings;

// "Setup": sensor systems, ports, locations, log directories, relay captions, test signal
// switches, the event file and the diagram order; read-only the parameter set of each
// Evaluator; the trace choice of the trend charts. The sensor count and the ports are edited as
// copies and written back by OK only; the other switches act at once, as operators know them.
class setup_dialog : public QDialog {
    Q_OBJECT
public:
    struct parts {
        station_globals& globals;
        station_settings& settings;
        sensor_channel_table& channels;
        const ini_store& ini;
        menu_model& menus;
        // Refused texts are said here.
        operator_prompts& prompts;
        // Shows or hides a trace (and its legend entry) in every configured trend chart.
        std::function<void(int trace, bool visible)> set_trace_visible;
        // The platform's directory chooser; an empty result means cancelled.
        std::function<QString(QWidget* parent, const QString& start)> choose_directory;
        // After OK: the main window shows the new relay captions.
        std::function<void()> saved;
    };

    explicit setup_dialog(parts p, QWidget* parent = nullptr);

    // Refills the parameter tabs from the records; the first tab keeps what is typed.
    void refresh_para();
    // Fills the first tab from the station as it is.
    void setup_frame_commport();
    // False, with a message naming the character, while a typed text cannot be stored as it
    // stands, or naming both systems while two would write into one log file; nothing is taken
    // then. A settings file that cannot take the values is said; they hold for this run.
    bool save_parameter();

    int16_t setup_sensor_count() const { return setup_sensor_count_; }
    QAction* xy_chart_item(const QString& name) const;

private:
    QWidget* build_settings_tab();
    void build_xy_chart_menu();
    void browse_row(int i);
    void browse_event_path();
    void toggle_xy_item(QAction* item, const char* key, int trace);
    void enable_rows();
    bool typed_texts_refused();
    // True, with a message naming both systems, while two rows would write into one log file.
    bool logs_shared();

    parts p_;
    int16_t setup_sensor_count_ = 0;
    channel_array<int16_t> setup_com_ports_;

    QTabWidget* tab_widget_ = nullptr;
    QGroupBox* ports_frame_ = nullptr;
    QMenu* xy_chart_menu_ = nullptr;
    std::array<QComboBox*, channel_count> port_boxes_{};
    std::array<QLineEdit*, channel_count> location_fields_{};
    std::array<QLineEdit*, channel_count> log_path_fields_{};
    std::array<QPushButton*, channel_count> browse_path_buttons_{};
    std::array<QLineEdit*, channel_count> relay1_text_fields_{};
    std::array<QLineEdit*, channel_count> relay2_text_fields_{};
    std::array<QCheckBox*, channel_count> test_signal_checks_{};
    std::array<QLabel*, channel_count> row_label_{};
    QSpinBox* sensor_count_box_ = nullptr;
    std::array<QRadioButton*, 2> event_file_options_{};
    std::array<QRadioButton*, 2> difference_mode_options_{};
    QLineEdit* event_path_field_ = nullptr;
    QPushButton* browse_event_path_button_ = nullptr;
    std::array<ui::evaluator_param_page*, channel_count> param_pages_{};
};

} // namespace kestra
