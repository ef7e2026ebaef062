#pragma once
#include "channel/sensor_channel.h"
#include "ui/alarm/alarm_sound.h"
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

namespace kestra {

class clock;
class status_text;
struct station_globals;

// The alarm window: blinking red with the alarm sound every 1.2 s until the operator confirms
// it. It lists which main alarm each sensor system reported. A top-level window of its own,
// above all others, so no dialog of the main window, window-modal as they are, blocks it. It
// appears without taking the keyboard focus.
class alarm_window : public QWidget {
    Q_OBJECT
public:
    alarm_window(station_globals& globals, status_text& status, const clock& clk);

    // Loads (or raises) the window and starts blinking; a new opening starts with its grey
    // phase, so its first sound comes after one tick. The window that has the focus keeps it.
    void open_window();
    // Makes the alarm line of a sensor system visible with its caption.
    void show_alarm_line(int channel, const QString& caption);

    // Blink tick: red phase with sound, grey phase without.
    void timer_alert_tick();
    void confirm();
    // The operator silenced the alarms: the window blinks on without its sound until the
    // silence ends (a new alarm, or an alarm still unacknowledged after the re-sound time).
    void set_silenced(bool silenced) { silenced_ = silenced; }

    bool red_phase() const { return red_; }
    QColor relay_text_colour() const;
    alarm_sound& sound() { return *sound_; }
    int beeps() const { return sound_->beeps(); }

signals:
    // The operator confirmed the window (button or close box) listing these channels (0..5).
    void confirmed(const QList<int>& channels);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void set_phase(bool red);
    void disarm_keys();
    void arm_keys(Qt::FocusReason reason);

    station_globals& globals_;
    status_text& status_;
    const clock& clock_;
    QTimer* blink_timer_;
    QLabel* attention_label_;
    QLabel* relay_label_;
    QLabel* left_image_;
    QLabel* right_image_;
    std::array<QLabel*, channel_count> system_labels_{};
    std::array<QLabel*, channel_count> alarm_line_labels_{};
    QPushButton* confirm_button_;
    alarm_sound* sound_;
    bool red_ = false;
    bool silenced_ = false;
    bool unloading_ = false;
};

} // namespace kestra
