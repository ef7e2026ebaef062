// The ends of browser sessions: a logout from the page, and the station ending them.
#include "web/http_answer.h"
#include "web/web_feed.h"
#include "web/web_server.h"
#include "platform/trace.h"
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

void web_server::logout(const http_request& request, QTcpSocket* socket)
{
    const QByteArray token = session_cookie_token(request.value("cookie"));
    if (const std::optional<QString> who = token.isEmpty() ? std::nullopt : sessions_.end(token)) {
        tell(QStringLiteral("Web view: %1 logged out").arg(*who));
        close_ended_feeds();
    }
    // The cookie goes too, so the browser stops sending a token that means nothing now.
    const QByteArray gone = QByteArray(session_cookie_name) + "=; Max-Age=0" + cookie_attributes();
    write_answer(socket, 303, {}, {}, {{"Location", "/login"}, {"Set-Cookie", gone}});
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
