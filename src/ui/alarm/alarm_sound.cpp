/*
 * Plays the alarm sound for one red phase through a QSoundEffect, and falls back to the system
 * beep whenever there is no audio output or the effect reports an error. play looks up the source
 * path each time, beeps instead when has_output_ says no or the URL is the one recorded in
 * failed_, and otherwise loads and plays the effect. effect_status_changed records an erroring
 * source in failed_, and rearm clears failed_ and traced_ so the next alarm tries that source
 * again and traces again. problem_ is the shared state behind audible(): set_problem emits
 * problem_changed only when the text changes, and the effect actually starting to play clears it.
 */
#include "ui/alarm/alarm_sound.h"
#include "platform/trace.h"
#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>

namespace kestra {

namespace {
const char* const sound_file = "ralarm_1.wav";

QUrl url_of(const QString& path)
{
    // Resource paths such as the built-in ":/alarm/ralarm_1.wav" become "qrc:/alarm/ralarm_1.wav";
    // every other path is turned into a local file URL.
    return path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
}
} // namespace

alarm_sound::alarm_sound(QObject* parent)
    : QObject(parent), effect_(new QSoundEffect(this)),
      has_output_([] { return !QMediaDevices::audioOutputs().isEmpty(); })
{
    connect(effect_, &QSoundEffect::statusChanged, this, &alarm_sound::effect_status_changed);
    // Heard: the effect really plays. Loading alone proves nothing about the device.
    connect(effect_, &QSoundEffect::playingChanged, this, [this] {
        if (effect_->isPlaying())
            set_problem(QString());
    });
    // Owned by this object; when outputs come or go, check_output runs again.
    auto* devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &alarm_sound::check_output);
}

void alarm_sound::check_output()
{
    // Only the "no audio output" problem is cleared here, so an error the effect reported stays
    // until the sound is heard playing.
    if (!has_output_())
        set_problem(QStringLiteral("no audio output"));
    else if (problem_ == QStringLiteral("no audio output"))
        set_problem(QString());
}

void alarm_sound::test_sound()
{
    // Rearming first makes the test retry a source that failed and trace its fallback again.
    rearm();
    play();
}

void alarm_sound::set_problem(const QString& problem)
{
    // Unchanged text emits nothing, so a beep on every red phase does not repeat the signal.
    if (problem == problem_)
        return;
    problem_ = problem;
    emit problem_changed(problem_);
}

QString sound_warning_text(const QString& problem)
{
    if (problem.isEmpty())
        return QString();
    // For example, "no audio output" becomes "Alarm sound cannot be heard (no audio output)".
    return QStringLiteral("Alarm sound cannot be heard (") + problem + QStringLiteral(")");
}

QString alarm_sound::builtin_path() { return QStringLiteral(":/alarm/ralarm_1.wav"); }

QString alarm_sound::source_path() const
{
    const QFileInfo f(QDir::current().filePath(QString::fromLatin1(sound_file)));
    // The lookup is relative to the working directory at call time.
    return f.exists() ? f.absoluteFilePath() : builtin_path();
}

void alarm_sound::play()
{
    // Set before loading, so an error that arrives after this call still beeps.
    sounding_ = true;
    const QString path = source_path();
    if (!has_output_()) {
        beep(path, QStringLiteral("no audio output"));
        return;
    }
    const QUrl url = url_of(path);
    // A source known to fail is not loaded again until rearm clears failed_.
    if (url == failed_) {
        beep(path, QStringLiteral("the sound reported an error"));
        return;
    }
    effect_->stop();
    // The same source is loaded once; an error is reported now or when loading ends.
    effect_->setSource(url);
    // An error may already show right after setSource; it is handled the same way as one reported
    // later.
    if (effect_->status() == QSoundEffect::Error) {
        effect_status_changed();
        return;
    }
    effect_->play();
}

void alarm_sound::effect_status_changed()
{
    // Each erroring source is recorded, and beeped for here, only once until rearm.
    if (effect_->status() != QSoundEffect::Error || effect_->source() == failed_)
        return;
    failed_ = effect_->source();
    // This red phase stays silent otherwise; after a confirm nothing sounds any more.
    if (sounding_)
        beep(failed_.isLocalFile() ? failed_.toLocalFile() : failed_.toString(), QStringLiteral("the sound reported an error"));
}

void alarm_sound::stop()
{
    sounding_ = false;
    effect_->stop();
}

void alarm_sound::rearm()
{
    // The next beep writes its trace line again.
    traced_ = false;
    if (!failed_.isEmpty()) {
        failed_.clear();
        // Loaded afresh, so a file repaired in the meantime is played.
        effect_->setSource(QUrl());
    }
}

void alarm_sound::beep(const QString& path, const QString& reason)
{
    // Every fallback is counted, including those after the first trace.
    ++beeps_;
    set_problem(reason);
    // The beep sounds on every red phase, but the trace line is written once per alarm.
    if (!traced_) {
        trace_line(QStringLiteral("alarm window: ") + path + QStringLiteral(" cannot be played (") + reason
                   + QStringLiteral("), system beep instead"));
        traced_ = true;
    }
    QApplication::beep();
}

} // namespace kestra
