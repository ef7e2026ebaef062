#pragma once
#include "channel/sensor_channel.h"
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QSoundEffect;
class QTimer;

namespace kestra {

class clock;
class status_text;
struct station_globals;

// The alarm window: modeless, above the main window, blinking red with the alarm sound every
// 1.2 s until the operator confirms it. It lists which main alarm each sensor system reported.
class alarm_window : public QWidget {
    Q_OBJECT
public:
    alarm_window(station_globals& globals, status_text& status, const clock& clk, QWidget* parent = nullptr);

    // Loads (or raises) the window and starts blinking.
    void open_window();
    // Makes the alarm line of a sensor system visible with its caption.
    void show_alarm_line(int channel, const QString& caption);

    // Blink tick: red phase with sound, grey phase without.
    void timer_alert_tick();
    void confirm();

    bool red_phase() const { return red_; }
    QColor relay_text_colour() const;
    // Where the sound comes from; empty means the system beep.
    QString sound_path() const;
    int beeps() const { return beeps_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void set_phase(bool red);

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
    QSoundEffect* sound_ = nullptr;
    bool red_ = false;
    bool unloading_ = false;
    int beeps_ = 0;
    bool beep_traced_ = false;
};

} // namespace kestra
