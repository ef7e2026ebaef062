// The ends of browser sessions: a logout from the page, and the station ending them.
#include "web/web_feed.h"
#include "web/web_server.h"
#include "platform/trace.h"
#include <QHttpServerRequest>
#include <QTcpSocket>

namespace kestra {

void web_server::tell(const QString& text)
{
    trace_line(text);
    if (hooks_.event)
        hooks_.event(text);
}

void web_server::close_ended_feeds()
{
    const qint64 now = hooks_.now_ms();
    feed_.close_sessions([this, now](const QByteArray& token) { return sessions_.alive(token, now); });
}

void web_server::logout(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QByteArray cookie;
    for (const auto& h : request.headers())
        if (h.first.compare("cookie", Qt::CaseInsensitive) == 0)
            cookie = h.second;
    const QByteArray token = session_cookie_token(cookie);
    if (const std::optional<QString> who = token.isEmpty() ? std::nullopt : sessions_.end(token)) {
        tell(QStringLiteral("Web view: %1 logged out").arg(*who));
        close_ended_feeds();
    }
    // The cookie goes too, so the browser stops sending a token that means nothing now.
    const QByteArray gone = QByteArray(session_cookie_name) + "=; Max-Age=0" + cookie_attributes();
    socket->write("HTTP/1.1 303 See Other\r\nLocation: /login\r\nSet-Cookie: " + gone
                  + "\r\nContent-Length: 0\r\nCache-Control: no-store\r\n\r\n");
}

void web_server::end_all_sessions(const QString& why)
{
    for (const QString& who : sessions_.end_all())
        tell(QStringLiteral("Web view: session of %1 ended (%2)").arg(who, why));
    close_ended_feeds();
}

void web_server::end_user_sessions(const QStringList& users, const QString& why)
{
    for (const QString& who : sessions_.end_users(users))
        tell(QStringLiteral("Web view: session of %1 ended (%2)").arg(who, why));
    close_ended_feeds();
}

} // namespace kestra
