/*
 * Counts wrong logins per peer key in a sliding one-minute window and turns the fifth into a
 * one-minute lockout. password_check_rate separately caps password checks for the whole station at
 * ten in any second. locked answers before a check; failed and succeeded record how the check
 * went.
 */
#include "web/login_guard.h"

namespace kestra {

bool login_guard::locked(const QString& address, qint64 now_ms) const
{
    const auto it = entries_.constFind(address);
    return it != entries_.cend() && now_ms < it->locked_until;
}

bool login_guard::failed(const QString& address, qint64 now_ms)
{
    // Only a new address can grow a full table; an address already present is updated in place.
    if (entries_.size() >= max_addresses && !entries_.contains(address))
        forget_old(now_ms);
    entry& e = entries_[address];
    // Failures a full window old no longer count: failures at 0 s and 61 s leave only the second.
    while (!e.failures.empty() && now_ms - e.failures.front() >= window_ms)
        e.failures.pop_front();
    e.failures.push_back(now_ms);
    if (static_cast<int>(e.failures.size()) < max_failures)
        return false;
    // Clearing the failures lets the peer start from zero once the lockout ends.
    e.failures.clear();
    e.locked_until = now_ms + lockout_ms;
    return true;
}

bool password_check_rate::take(qint64 now_ms)
{
    // A sliding window: a check drops out exactly 1000 ms after it was taken.
    while (!recent_.empty() && now_ms - recent_.front() >= 1000)
        recent_.pop_front();
    if (static_cast<int>(recent_.size()) >= checks_per_second)
        return false;
    recent_.push_back(now_ms);
    return true;
}

void login_guard::forget_old(qint64 now_ms)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Quiet means not locked and no failure within the window, so dropping the entry changes
        // no later answer of locked or failed.
        const bool quiet = now_ms >= it->locked_until && (it->failures.empty() || now_ms - it->failures.back() >= window_ms);
        it = quiet ? entries_.erase(it) : std::next(it);
    }
    // Still full of live entries: drop one at random rather than grow without end.
    if (entries_.size() >= max_addresses)
        entries_.erase(entries_.begin());
}

} // namespace kestra
