#pragma once
#include <functional>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kestra {

class alarm_list;
class alarm_sound;
struct station_globals;

// Every alarm that is not normal, one row each: system and location, text, raised, cleared,
// state. Red and flashing while active and unacknowledged, steady red once acknowledged, amber
// when it cleared before anybody acknowledged it. It appears on every new alarm without taking
// the keyboard focus, so a key meant for another window never acknowledges an alarm unseen.
class alarm_list_window : public QWidget {
    Q_OBJECT
public:
    static constexpr int flash_ms = 600;

    alarm_list_window(alarm_list& alarms, const station_globals& globals, QWidget* parent = nullptr);

    // Shows the window (raised, not activated) with the list as it stands.
    void show_without_focus();

    // Half a flash: unacknowledged rows turn red or white; the sound starts with each red phase
    // while the list wants it and the alarm window is not sounding already.
    void flash_tick();
    bool red_phase() const { return red_; }

    // The row's system (1..6) and alarm id in the table as shown; 0 and empty for none.
    int row_system(int row) const;
    QString row_alarm_id(int row) const;
    // 0: every system.
    void set_system_filter(int system);
    alarm_sound& sound() { return *sound_; }
    // Who an acknowledgement here is written as: the logged-in user, else the station screen.
    void set_acknowledger(std::function<QString()> who) { acknowledger_ = std::move(who); }

public slots:
    // A permanent warning above the list (no sound device plays, say); empty hides it.
    void set_sound_warning(const QString& text);
    void refill();

private:
    void acknowledge_selected();
    void acknowledge_selected_system();
    void paint_rows();

    QString acknowledger() const { return acknowledger_ ? acknowledger_() : QStringLiteral("station screen"); }

    alarm_list& alarms_;
    const station_globals& globals_;
    std::function<QString()> acknowledger_;
    QLabel* warning_;
    QComboBox* filter_;
    QTableWidget* table_;
    QPushButton* ack_row_;
    QPushButton* ack_system_;
    QPushButton* silence_;
    QTimer* flash_timer_;
    alarm_sound* sound_;
    bool red_ = false;
};

} // namespace kestra
