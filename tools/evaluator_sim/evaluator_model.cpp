/*
 * Simulates one Evaluator's values on a clock the caller passes in. The constructor seeds the
 * generator and starts the configured scenario. measurement() moves the thermosignal toward the
 * scenario's target and sets the speed. second() counts the inhibit time down and yields the
 * status frame, plus the parameter set when it is due. curves() builds block frames from the
 * latest thermosignal and speed. All of these draw from one mt19937, so the order of calls decides
 * the values.
 */
#include "evaluator_model.h"
#include <algorithm>
#include <cmath>

namespace kestra::sim {

namespace {

constexpr double pi = 3.14159265358979323846;
// How far above its limit an overspeeding engine runs.
constexpr double overspeed_margin = 1.04;

} // namespace

evaluator_model::evaluator_model(const evaluator_options& options)
    : opt_(options), rng_(options.seed), play_(options.play), speed_(options.eng.rated_speed)
{
    // The starting thermosignal comes from the seeded generator, so Evaluators with different
    // seeds start at different levels.
    std::uniform_real_distribution<double> start(30, 50);
    tsignal_ = start(rng_);
    // Starting the scenario at time 0 also loads the inhibit countdown when the first scenario is
    // inhibit.
    play(options.play, 0);
}

void evaluator_model::play(scenario s, double now)
{
    play_ = s;
    play_began_ = now;
    if (s == scenario::inhibit)
        inhibit_remaining_ = opt_.eng.inhibit_time;
}

scenario_moment evaluator_model::moment(double now) const { return moment_of(play_, now - play_began_); }

QByteArray evaluator_model::parameters() const { return parameter_frame(opt_.eng, !opt_.short_frames); }

QByteArray evaluator_model::started()
{
    seconds_since_params_ = 0;
    return parameters();
}

QByteArray evaluator_model::measurement(double now)
{
    const scenario_moment m = moment(now);
    std::normal_distribution<double> jitter(0.0, 0.4);
    // Slow drift, unless an alarm episode drives the thermosignal.
    const double target = m.tsignal_target.value_or(42 + 8 * std::sin(2 * pi * now / 90.0));
    // Each call closes 8% of the gap to the target, plus noise: at 40 with target 50, the next
    // value is 40.8 plus jitter.
    tsignal_ += (target - tsignal_) * 0.08 + jitter(rng_);
    const double base = m.overspeed ? opt_.eng.overspeed * overspeed_margin : opt_.eng.rated_speed;
    speed_ = base + 4 * std::sin(2 * pi * now / 40.0) + jitter(rng_);
    sim::measurement out;
    out.tsignal = std::max(0.0, tsignal_);
    out.speed = speed_;
    out.test_signal = m.test_signal;
    // The voltage is six times the clamped thermosignal, rounded: 41.3 gives 248.
    out.tvoltage = static_cast<int>(std::lround(out.tsignal * 6));
    out.teff_dc = out.tsignal * (m.ac ? 0.5 : 0.9);
    out.teff_ac = out.tsignal * (m.ac ? 0.95 : 0.3);
    return measurement_frame(out);
}

QByteArrayList evaluator_model::second(double now)
{
    const scenario_moment m = moment(now);
    // The countdown is decremented before the state is taken, so the second that reaches 0 already
    // reports no inhibit.
    if (inhibit_remaining_ > 0)
        --inhibit_remaining_;
    const int inhibit_state = inhibit_remaining_ > 0 ? 1 : 0;
    QByteArrayList out{status_frame("V2.31", m.word1, m.word2, opt_.evaluator_mode, inhibit_state, inhibit_remaining_,
                                    !opt_.short_frames)};
    // Short-circuiting keeps the counter still when the set is not repeated; otherwise the fifth
    // call after started() appends it and restarts the count.
    if (opt_.params_repeat && ++seconds_since_params_ >= 5) {
        seconds_since_params_ = 0;
        out << parameters();
    }
    return out;
}

QByteArrayList evaluator_model::curves()
{
    QByteArrayList out;
    // The curves use tsignal_ and speed_ as the last measurement() left them: block 3 for thermo,
    // block 4 for angular.
    for (const QByteArray& f : block_frames(3, thermo_curve(opt_.eng, tsignal_, rng_)))
        out << f;
    for (const QByteArray& f : block_frames(4, angular_curve(opt_.eng, speed_, rng_)))
        out << f;
    return out;
}

int evaluator_model::restart_inhibit()
{
    inhibit_remaining_ = opt_.eng.inhibit_time;
    return inhibit_remaining_;
}

} // namespace kestra::sim
