#pragma once
#include <QHash>
#include <QString>
#include <deque>

namespace kestra {

// Five wrong logins from one peer within a minute lock that peer out for a minute. A peer is
// what peer_key makes of its address (IPv6 by /64). Times are monotonic milliseconds, given by
// the caller so tests step them. The table of peers is bounded: a flood of peers forgets the
// quietest first rather than growing.
class login_guard {
public:
    static constexpr int max_failures = 5;
    static constexpr qint64 window_ms = 60 * 1000;
    static constexpr qint64 lockout_ms = 60 * 1000;
    static constexpr int max_addresses = 4096;

    // True while the peer may not try at all.
    bool locked(const QString& address, qint64 now_ms) const;
    // A wrong login: true when this one locked the address out.
    bool failed(const QString& address, qint64 now_ms);
    // A right login forgets the address's failures.
    void succeeded(const QString& address) { entries_.remove(address); }

private:
    struct entry {
        std::deque<qint64> failures;
        qint64 locked_until = 0;
    };
    void forget_old(qint64 now_ms);

    QHash<QString, entry> entries_;
};

// How many password checks the whole station makes per second, whoever asks: each costs
// milliseconds of work by design, and a crowd of peers must not turn that into a busy station.
class password_check_rate {
public:
    static constexpr int checks_per_second = 10;

    // True (and counted) when one more check fits into the second that ends at now_ms.
    bool take(qint64 now_ms);

private:
    std::deque<qint64> recent_;
};

} // namespace kestra
