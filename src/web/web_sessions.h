#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestra {

// Logged-in sessions of the browser view: a random 128-bit token per login, held in a cookie.
// A session ends after idle_ms without use and after max_ms whatever it does. Times are
// monotonic milliseconds from the caller.
class web_sessions {
public:
    static constexpr int max_sessions = 1024;

    web_sessions(qint64 idle_ms, qint64 max_ms) : idle_ms_(idle_ms), max_ms_(max_ms) {}

    // A new session for user logged in from address; the token as the cookie carries it (hex).
    QByteArray open(const QString& user, qint64 now_ms, const QString& address = QString());
    // The session's user when the token is alive; a use refreshes its idle time.
    std::optional<QString> use(const QByteArray& token, qint64 now_ms);
    // Alive without counting as use (the open WebSocket of a session).
    bool alive(const QByteArray& token, qint64 now_ms) const;
    // In use without a request (a page with its feed open): the idle time starts anew.
    void touch(const QByteArray& token, qint64 now_ms);
    // Drops what expired.
    void expire(qint64 now_ms);
    // Ends sessions at once: one, those of some users, or all. Each ended one as "user from address".
    std::optional<QString> end(const QByteArray& token);
    QStringList end_users(const QStringList& users);
    QStringList end_all();
    int size() const { return static_cast<int>(sessions_.size()); }

private:
    struct session {
        QString user;
        QString address;
        qint64 opened = 0;
        qint64 last_used = 0;
    };
    QStringList end_where(const std::function<bool(const session&)>& which);
    bool expired(const session& s, qint64 now_ms) const { return now_ms - s.last_used >= idle_ms_ || now_ms - s.opened >= max_ms_; }

    qint64 idle_ms_;
    qint64 max_ms_;
    QHash<QByteArray, session> sessions_;
};

// The session token in a Cookie header, empty when none.
QByteArray session_cookie_token(const QByteArray& cookie_header);
inline constexpr char session_cookie_name[] = "kestra_session";

} // namespace kestra
