/*
 * Detects wall-clock steps by tracking wall time minus monotonic time from one check to the next,
 * tells each step to the listeners, and renders a step as a status line. The constructor takes the
 * first offset as the baseline, and each check() replaces it, so only the change since the
 * previous check counts.
 */
#include "platform/clock_judge.h"
#include <cstdlib>

namespace kestra {

namespace {
qint64 offset_of(const clock& c)
{
    // Monotonic first: a wall reading taken after it can only be later, never hide a step back.
    const qint64 mono = c.monotonic_ms();
    return c.now().toMSecsSinceEpoch() - mono;
}
} // namespace

clock_judge::clock_judge(const clock& source) : source_(source), offset_ms_(offset_of(source)) {}

std::optional<clock_step> clock_judge::check()
{
    const qint64 mono = source_.monotonic_ms();
    const QDateTime wall = source_.now();
    const qint64 offset = wall.toMSecsSinceEpoch() - mono;
    // Example: the wall clock set forward 60 s between checks raises the offset by 60000, so moved
    // is 60000, above 5000, and it is a step. A 2 s correction is taken into the new baseline
    // without a step.
    const qint64 moved = offset - offset_ms_;
    offset_ms_ = offset;
    if (std::llabs(moved) <= step_threshold_ms)
        return std::nullopt;
    const clock_step step{moved, wall, mono};
    last_step_ = step;
    if (moved > 0)
        last_forward_monotonic_ms_ = mono;
    // A listener may add or remove listeners; those heard are the ones there at the step.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener(step);
    return step;
}

int clock_judge::add_listener(step_listener listener)
{
    // Ids start at 1 and are not reused while the judge lives.
    listeners_.emplace_back(++next_listener_id_, std::move(listener));
    return next_listener_id_;
}

void clock_judge::remove_listener(int id)
{
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

std::optional<qint64> clock_judge::true_since_forward_step_ms() const
{
    if (!last_forward_monotonic_ms_)
        return std::nullopt;
    return source_.monotonic_ms() - *last_forward_monotonic_ms_;
}

QString clock_step_text(const clock_step& step)
{
    // Rounds to whole seconds, then splits them: 3723400 ms gives 3723 s, shown as "1 h 2 min 3
    // s". Hours and minutes appear once they or a larger unit are nonzero.
    qint64 s = (std::llabs(step.amount_ms) + 500) / 1000;
    const qint64 days = s / 86400;
    s %= 86400;
    QString amount;
    if (days > 0)
        amount = QString::number(days) + (days == 1 ? QStringLiteral(" day ") : QStringLiteral(" days "));
    if (days > 0 || s >= 3600)
        amount += QString::number(s / 3600) + QStringLiteral(" h ");
    if (days > 0 || s >= 60)
        amount += QString::number(s / 60 % 60) + QStringLiteral(" min ");
    amount += QString::number(s % 60) + QStringLiteral(" s");
    return (step.amount_ms > 0 ? QStringLiteral("clock set forward by ") : QString::fromLatin1(clock_set_back_prefix)) + amount;
}

} // namespace kestra
