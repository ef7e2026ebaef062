#pragma once
#include "access/access_control.h"
#include "platform/background_worker.h"
#include "web/host_check.h"
#include "web/http_request.h"
#include "web/login_guard.h"
#include "web/web_routes.h"
#include "web/web_sessions.h"
#include "web/web_settings.h"
#include "web/web_users.h"
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocketServer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace kestra {

class web_feed;
class web_source;
class web_listener;
class chunk_pipe;
class stream_sender;

// The station's read-only browser view: the routes of web_routes over HTTP (HTTPS when a
// certificate is set) and the live feed over a WebSocket. Its own listener and reader
// (web_listener, http_connection) bound what a client may cost before a handler sees a request.
// Loopback needs no login when the settings trust it; every other address logs in once per
// session. Nothing it answers waits on the disk in the event loop: the log list and the streamed
// files are read on threads of their own.
class web_server final : public QObject {
    Q_OBJECT
public:
    static constexpr int session_check_ms = 5000;
    static constexpr int connection_check_ms = 1000;
    static constexpr int max_streams = 4;
    static constexpr int max_streams_per_session = 2;
    static constexpr int max_trend_width = 4096;

    struct hooks {
        // Monotonic milliseconds (sessions, lockout, coalescing, connection deadlines); tests step it.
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

    // Listens as the settings say; false (and a trace with the reason) when it cannot.
    bool start();
    quint16 port() const { return port_; }

    // Tests: treat loopback peers as any other address, so the login is needed.
    void set_loopback_trusted(bool trusted) { loopback_trusted_ = trusted; }

    // Ends expired sessions and closes their sockets and downloads; its timer calls it every
    // session_check_ms. An open feed counts as use, so only the absolute end closes a page left open.
    void session_tick();
    // Ends connections past their deadlines (http_connection::tick); every connection_check_ms.
    void connection_tick();
    web_sessions& sessions() { return sessions_; }
    int connections() const;
    // Ends every browser session, or those of some users, now: their pages get the login page
    // at their next request and their live feeds close. why goes into the event lines.
    void end_all_sessions(const QString& why);
    void end_user_sessions(const QStringList& users, const QString& why);
    // The use notice above the login form; plain text.
    void set_banner(const QString& banner) { banner_ = banner; }

    // One whole request of a connection.
    void handleRequest(const http_request& request, QTcpSocket* socket);

private:
    struct caller {
        bool allowed = false;
        QByteArray session;
    };
    caller identify(const QHostAddress& peer, const QByteArray& cookie_header, bool use);
    void take_socket(QTcpSocket* socket);
    bool upgrade(const http_request& request, QTcpSocket* socket);
    void accept_sockets();
    void answer(const http_request& request, QTcpSocket* socket, const web_route_rule& rule, const caller& who);
    void login_form(QTcpSocket* socket);
    void login(const http_request& request, QTcpSocket* socket);
    void login_answered(QTcpSocket* socket, const QString& address, const login_result& result);
    void logout(const http_request& request, QTcpSocket* socket);
    void close_ended_feeds();
    void tell(const QString& text);
    void asset(const http_request& request, QTcpSocket* socket, const QString& name);
    void json_query(const http_request& request, QTcpSocket* socket, web_route route);
    void logs(const http_request& request, QTcpSocket* socket);
    void log_csv(QTcpSocket* socket, const QString& rest, const QByteArray& owner);
    void event_day(QTcpSocket* socket, const QString& rest, const QByteArray& owner);
    void stream(QTcpSocket* socket, const QByteArray& content_type, const QByteArray& file_name, const QByteArray& owner,
                std::function<bool(chunk_pipe&)> maker);
    QByteArray cookie_attributes() const;

    web_settings settings_;
    const web_source& source_;
    web_feed& feed_;
    hooks hooks_;
    web_users users_;
    login_guard guard_;
    password_check_rate check_rate_;
    QString banner_;
    web_sessions sessions_;
    QTimer session_timer_;
    QTimer connection_timer_;
    quint16 port_ = 0;
    bool loopback_trusted_ = true;
    std::optional<host_check> hosts_;
    web_listener* listener_ = nullptr;
    QWebSocketServer sockets_;
    // Downloads by whose they are (session, or the peer for a trusted loopback client).
    QHash<QByteArray, int> downloads_;
    std::vector<QPointer<stream_sender>> senders_;
    // Streams running on their threads; the end waits for them.
    std::shared_ptr<std::atomic<int>> streams_ = std::make_shared<std::atomic<int>>(0);
    std::vector<std::weak_ptr<chunk_pipe>> pipes_;
    // Last: joined first, while everything its jobs post back to still exists.
    background_worker disk_;
};

} // namespace kestra
