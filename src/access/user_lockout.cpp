/*
 * Counts failed password checks per name in a bounded hash, with begin opening a check and failed
 * or succeeded closing it; running checks count against the limit alongside recent failures.
 */
#include "access/user_lockout.h"

namespace kestra {

bool user_lockout::locked(const QString& name, qint64 now_ms) const
{
    const auto it = entries_.constFind(name);
    if (it == entries_.cend())
        return false;
    if (now_ms < it->locked_until)
        return true;
    int recent = 0;
    for (const qint64 t : it->failures)
        recent += now_ms - t < window_ms ? 1 : 0;
    // Example: three failures in the last minute plus two checks running make five, so a further
    // try is refused before either check ends.
    return recent + it->running >= max_failures;
}

void user_lockout::begin(const QString& name, qint64 now_ms)
{
    if (!entries_.contains(name))
        make_room(now_ms);
    entry& e = entries_[name];
    ++e.running;
    e.last_seen = now_ms;
}

bool user_lockout::failed(const QString& name, qint64 now_ms)
{
    entry& e = entries_[name];
    e.running = std::max(0, e.running - 1);
    e.last_seen = now_ms;
    while (!e.failures.empty() && now_ms - e.failures.front() >= window_ms)
        e.failures.pop_front();
    e.failures.push_back(now_ms);
    // Failures at 0, 10, 20, 30 and 40 s lock the name at the fifth until 100 s; failures during a
    // lock only add to the count.
    if (static_cast<int>(e.failures.size()) < max_failures || now_ms < e.locked_until)
        return false;
    e.failures.clear();
    e.locked_until = now_ms + lockout_ms;
    return true;
}

void user_lockout::succeeded(const QString& name)
{
    const auto it = entries_.find(name);
    if (it == entries_.end())
        return;
    it->running = std::max(0, it->running - 1);
    it->failures.clear();
    // An entry with checks still running stays, so their failed or succeeded finds it.
    if (it->running == 0)
        entries_.erase(it);
}

void user_lockout::make_room(qint64)
{
    if (entries_.size() < max_names)
        return;
    // A name with a check running is kept, so its end finds it. A flood of names may free a
    // locked one early: the bound on memory comes first.
    auto quietest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->running == 0 && (quietest == entries_.end() || it->last_seen < quietest->last_seen))
            quietest = it;
    if (quietest != entries_.end())
        entries_.erase(quietest);
}

} // namespace kestra
