#pragma once
#include "access/access_control.h"
#include "platform/background_worker.h"
#include "web/login_guard.h"
#include "web/web_routes.h"
#include "web/web_sessions.h"
#include "web/web_settings.h"
#include "web/web_users.h"
#include <QAbstractHttpServer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace kestra {

class web_feed;
class web_source;
class chunk_pipe;

// The station's read-only browser view: the routes of web_routes over HTTP (HTTPS when a
// certificate is set) and the live feed over a WebSocket. Loopback needs no login; every other
// address logs in once per session. Nothing it answers waits on the disk in the event loop: the
// log list and the streamed files are read on threads of their own.
class web_server final : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr int session_check_ms = 5000;
    static constexpr int max_streams = 4;
    static constexpr int max_trend_width = 4096;

    struct hooks {
        // Monotonic milliseconds (sessions, lockout, coalescing); tests step it.
        std::function<qint64()> now_ms;
        // A line for the event file (lockouts, logouts, ended sessions).
        std::function<void(const QString&)> event;
        // Checks a login off the event loop and answers through it (the station's accounts);
        // unset, the [Web] users are checked here.
        std::function<void(const QString& user, const QString& password, const QString& address,
                           std::function<void(const login_result&)> done)>
            authenticate;
    };

    web_server(const web_settings& settings, const web_source& source, web_feed& feed, hooks h, QObject* parent = nullptr);
    ~web_server() override;

    // Listens as the settings say; false (and a trace) when it cannot.
    bool start();
    quint16 port() const { return port_; }

    // Tests: treat loopback peers as any other address, so the login is needed.
    void set_loopback_trusted(bool trusted) { loopback_trusted_ = trusted; }

    // Ends expired sessions and closes their sockets; its timer calls it every session_check_ms.
    // An open feed counts as use, so only the absolute end closes a page left open.
    void session_tick();
    web_sessions& sessions() { return sessions_; }
    // Ends every browser session, or those of some users, now: their pages get the login page
    // at their next request and their live feeds close. why goes into the event lines.
    void end_all_sessions(const QString& why);
    void end_user_sessions(const QStringList& users, const QString& why);
    // The use notice above the login form; plain text.
    void set_banner(const QString& banner) { banner_ = banner; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct caller {
        bool allowed = false;
        QByteArray session;
    };
    caller identify(const QHostAddress& peer, const QByteArray& cookie_header, bool use);
    void accept_sockets();
    void answer(const QHttpServerRequest& request, QTcpSocket* socket, const web_route_rule& rule);
    void login_form(QTcpSocket* socket);
    void login(const QHttpServerRequest& request, QTcpSocket* socket);
    void login_answered(QTcpSocket* socket, const QString& address, const login_result& result);
    void logout(const QHttpServerRequest& request, QTcpSocket* socket);
    void close_ended_feeds();
    void tell(const QString& text);
    void asset(const QHttpServerRequest& request, QTcpSocket* socket, const QString& name);
    void json_query(const QHttpServerRequest& request, QTcpSocket* socket, web_route route);
    void logs(const QHttpServerRequest& request, QTcpSocket* socket);
    void log_csv(const QHttpServerRequest& request, QTcpSocket* socket, const QString& rest);
    void event_day(const QHttpServerRequest& request, QTcpSocket* socket, const QString& rest);
    void stream(QTcpSocket* socket, const QByteArray& content_type, const QByteArray& file_name,
                std::function<bool(chunk_pipe&)> maker);
    QByteArray cookie_attributes() const;

    web_settings settings_;
    const web_source& source_;
    web_feed& feed_;
    hooks hooks_;
    web_users users_;
    login_guard guard_;
    QString banner_;
    web_sessions sessions_;
    QTimer session_timer_;
    quint16 port_ = 0;
    bool loopback_trusted_ = true;
    // Streams running on their threads; the end waits for them.
    std::shared_ptr<std::atomic<int>> streams_ = std::make_shared<std::atomic<int>>(0);
    std::vector<std::weak_ptr<chunk_pipe>> pipes_;
    // Last: joined first, while everything its jobs post back to still exists.
    background_worker disk_;
};

} // namespace kestra
