/*
 * Keeps a table from session token to user, address, opening time and last use, all times being
 * the monotonic milliseconds the caller passes. open clears expired entries, evicts the oldest
 * login when the table is still full, and issues a fresh random token. use, alive and touch test a
 * token against both the idle and the absolute limit: use and touch move its last use forward,
 * while alive only reads. The end functions remove entries and return each as "user from address"
 * for the event lines.
 */
#include "web/web_sessions.h"
#include <QRandomGenerator>
#include <array>

namespace kestra {

QByteArray web_sessions::open(const QString& user, qint64 now_ms, const QString& address)
{
    // Expired sessions are dropped first so that they free their slots; a live session is evicted
    // only if the table is still at max_sessions after that.
    expire(now_ms);
    if (sessions_.size() >= max_sessions) {
        // The oldest login makes room; a flood of logins cannot grow the table.
        auto oldest = sessions_.begin();
        // Eviction goes by opening time, not by last use, so an old but busy session goes before a
        // newer idle one; on equal times the first one met in hash order stays the pick.
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->opened < oldest->opened)
                oldest = it;
        sessions_.erase(oldest);
    }
    std::array<quint32, 4> words{};
    // Four 32-bit words make 16 random bytes; toHex turns them into 32 lowercase hex characters,
    // the text the cookie carries back.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
    // opened and last_used both start at now_ms, so the idle limit and the absolute limit count
    // from the login.
    sessions_.insert(token, {user, address, now_ms, now_ms});
    return token;
}

std::optional<QString> web_sessions::use(const QByteArray& token, qint64 now_ms)
{
    const auto it = sessions_.find(token);
    if (it == sessions_.end())
        return std::nullopt;
    // An expired token is erased here at once, so any later call treats it as unknown.
    if (expired(*it, now_ms)) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->last_used = now_ms;
    return it->user;
}

bool web_sessions::alive(const QByteArray& token, qint64 now_ms) const
{
    const auto it = sessions_.constFind(token);
    return it != sessions_.cend() && !expired(*it, now_ms);
}

void web_sessions::touch(const QByteArray& token, qint64 now_ms)
{
    const auto it = sessions_.find(token);
    // An expired session is neither revived nor erased here; the next expire or use removes it.
    if (it != sessions_.end() && !expired(*it, now_ms))
        it->last_used = now_ms;
}

void web_sessions::expire(qint64 now_ms)
{
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = expired(*it, now_ms) ? sessions_.erase(it) : std::next(it);
}

std::optional<QString> web_sessions::end(const QByteArray& token)
{
    const auto it = sessions_.find(token);
    if (it == sessions_.end())
        return std::nullopt;
    // The label is built before the erase because it reads the entry.
    const QString who = it->user + QStringLiteral(" from ") + it->address;
    sessions_.erase(it);
    return who;
}

QStringList web_sessions::end_where(const std::function<bool(const session&)>& which)
{
    QStringList ended;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (!which(*it)) {
            ++it;
            continue;
        }
        ended << it->user + QStringLiteral(" from ") + it->address;
        it = sessions_.erase(it);
    }
    return ended;
}

QStringList web_sessions::end_users(const QStringList& users)
{
    // Names must match exactly, since QStringList::contains compares case-sensitively by default.
    return end_where([&users](const session& s) { return users.contains(s.user); });
}

QStringList web_sessions::end_all()
{
    return end_where([](const session&) { return true; });
}

QByteArray session_cookie_token(const QByteArray& cookie_header)
{
    // The prefix includes '=', so a cookie such as kestra_session_x does not match. For "a=1;
    // kestra_session=ab12" the result is "ab12". The first match wins, and its value is returned
    // without any check on its form.
    const QByteArray prefix = QByteArray(session_cookie_name) + '=';
    for (const QByteArray& part : cookie_header.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith(prefix))
            return item.mid(prefix.size());
    }
    return {};
}

} // namespace kestra
