#pragma once
#include "sim_frames.h"
#include "sim_scenario.h"
#include <QByteArrayList>
#include <QString>
#include <random>

namespace kestra::sim {

struct evaluator_options {
    int com_number = 1;
    engine eng = inline_six();
    scenario play = scenario::normal;
    QString link_path;             // symlink to the pseudo-terminal, when given
    bool params_repeat = true;     // parameter set every 5 s, or only when (re)started
    bool short_frames = false;     // an older Evaluator: short parameter and status frames
    int evaluator_mode = 1;        // carried by the full status frame
    uint32_t seed = 1;
};

// What one simulated Evaluator measures and sends, on a time the caller gives (seconds since it
// was made): no line, no timer, so the frames of every scenario can be produced in a test as
// fast as they can be decoded, and a line-driving owner paces them on a pseudo-terminal.
class evaluator_model {
public:
    explicit evaluator_model(const evaluator_options& options);

    // Begins a scenario at `now`; its minute counts from here. The inhibit scenario restarts
    // the alarm inhibit time.
    void play(scenario s, double now);
    scenario playing() const { return play_; }
    scenario_moment moment(double now) const;

    // The line was (re)opened: the parameter set goes first, its repeat counts from here.
    QByteArray started();
    // Every 100 ms: the measurement frame.
    QByteArray measurement(double now);
    // Every second: the status frame, and the parameter set when it is due.
    QByteArrayList second(double now);
    // The eight block frames of both curves of the current engine cycle.
    QByteArrayList curves();
    QByteArray parameters() const;

    // ":8009": the alarm inhibit time starts again; its length in seconds.
    int restart_inhibit();
    int inhibit_remaining() const { return inhibit_remaining_; }

private:
    const evaluator_options opt_;
    std::mt19937 rng_;
    scenario play_;
    double play_began_ = 0;
    double tsignal_ = 40;
    double speed_ = 720;
    int inhibit_remaining_ = 0;
    int seconds_since_params_ = 0;
};

} // namespace kestra::sim
