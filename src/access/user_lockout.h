#pragma once
#include <QHash>
#include <QString>
#include <deque>

namespace kestra {

// Five wrong passwords for one user name within a minute lock that name for a minute, known
// name or not, at the station and in the browser alike. Checks still running count as tries,
// so a burst of parallel guesses cannot slip past the limit. Times are monotonic milliseconds
// from the caller; the table is bounded and forgets the quietest names first.
class user_lockout {
public:
    static constexpr int max_failures = 5;
    static constexpr qint64 window_ms = 60 * 1000;
    static constexpr qint64 lockout_ms = 60 * 1000;
    static constexpr int max_names = 4096;

    // True while name may not try: locked, or as many tries running as it has left.
    bool locked(const QString& name, qint64 now_ms) const;
    // A check of name begins; every begin is ended by failed or succeeded.
    void begin(const QString& name, qint64 now_ms);
    // A wrong password: true when this one locked the name.
    bool failed(const QString& name, qint64 now_ms);
    void succeeded(const QString& name);

private:
    struct entry {
        std::deque<qint64> failures;
        qint64 locked_until = 0;
        int running = 0;
        qint64 last_seen = 0;
    };
    void make_room(qint64 now_ms);

    QHash<QString, entry> entries_;
};

} // namespace kestra
