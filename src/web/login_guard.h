#pragma once
#include <QHash>
#include <QString>
#include <deque>

namespace kestra {

// Five wrong logins from one address within a minute lock that address out for a minute. Times
// are monotonic milliseconds, given by the caller so tests step them. The table of addresses is
// bounded: a flood of addresses forgets the quietest first rather than growing.
class login_guard {
public:
    static constexpr int max_failures = 5;
    static constexpr qint64 window_ms = 60 * 1000;
    static constexpr qint64 lockout_ms = 60 * 1000;
    static constexpr int max_addresses = 4096;

    // True while the address may not try at all.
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

} // namespace kestra
