#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QSoundEffect;

namespace kestra {

// The sound of one red phase of the alarm window. It plays the operator's ralarm_1.wav from the
// working directory, else the station's own alarm sound. Whenever no sound can be heard (no
// audio output, or the sound effect reports an error: no backend, no device, a broken file) the
// system beep sounds instead, and the trace says why once per alarm. Whether the alarm can be
// heard is said to the windows as well: the beep is silent on most machines.
class alarm_sound : public QObject {
    Q_OBJECT
public:
    // Whether the machine has an audio output at all.
    using output_check = std::function<bool()>;

    explicit alarm_sound(QObject* parent = nullptr);

    // The station's own sound, used without a file in the working directory.
    static QString builtin_path();
    // Looked up at every red phase, so a sound file put in place later is used at once.
    QString source_path() const;

    void play();
    void stop();
    // A new alarm: a sound that failed is tried again, and a fallback is traced again.
    void rearm();

    // The operator's "Test alarm sound": one sound now, as a new alarm would play it.
    void test_sound();
    // Looks again whether an audio output is there (at the start, when devices come or go).
    void check_output();

    void set_output_check(output_check check) { has_output_ = std::move(check); }
    int beeps() const { return beeps_; }
    bool audible() const { return problem_.isEmpty(); }
    // Why no sound is heard; empty while one is.
    QString problem() const { return problem_; }

signals:
    // The alarm sound became audible (empty) or cannot be heard any more (why).
    void problem_changed(const QString& problem);

private:
    void effect_status_changed();
    void beep(const QString& path, const QString& reason);
    void set_problem(const QString& problem);

    QSoundEffect* effect_;
    output_check has_output_;
    // The source that reported an error; it gets the beep until the next alarm.
    QUrl failed_;
    // Between play and stop: a late error still gets its beep.
    bool sounding_ = false;
    int beeps_ = 0;
    bool traced_ = false;
    QString problem_;
};

// What the windows say while the alarm cannot be heard; empty while it can.
QString sound_warning_text(const QString& problem);

} // namespace kestra
