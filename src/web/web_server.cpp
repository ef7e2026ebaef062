#include "web/web_server.h"
#include "platform/trace.h"
#include "web/chunk_pipe.h"
#include "web/login_page.h"
#include "web/web_disk.h"
#include "web/web_feed.h"
#include "web/web_source.h"
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <chrono>
#include <thread>

namespace kestra {

namespace {

using header_list = QList<QPair<QByteArray, QByteArray>>;

QByteArray reason_phrase(int code)
{
    switch (code) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

void respond(QTcpSocket* socket, int code, const QByteArray& type, const QByteArray& body, const header_list& extra = {})
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason_phrase(code) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n";
    for (const auto& h : extra)
        head += h.first + ": " + h.second + "\r\n";
    socket->write(head + "\r\n" + body);
}

void respond_text(QTcpSocket* socket, int code, const QByteArray& text, const header_list& extra = {})
{
    respond(socket, code, "text/plain; charset=utf-8", text + '\n', extra);
}

void respond_json(QTcpSocket* socket, const QJsonObject& o)
{
    respond(socket, 200, "application/json", QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString method_name(const QHttpServerRequest& request)
{
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    default: return QStringLiteral("OTHER");
    }
}

QByteArray header_value(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& h : request.headers())
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray allowed_methods(const QString& path)
{
    QByteArray allow;
    for (const web_route_rule& r : web_routes)
        if (match_route(QLatin1String(r.method), path).rule == &r)
            allow += (allow.isEmpty() ? "" : ", ") + QByteArray(r.method);
    return allow;
}

// Form fields of an application/x-www-form-urlencoded body.
QUrlQuery form_fields(const QByteArray& body)
{
    QByteArray b = body;
    b.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(b));
}

const char login_form_html[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Kestra Data Logger</title>"
    "<style>body{font-family:sans-serif;display:flex;justify-content:center;margin-top:15vh}"
    "@media (prefers-color-scheme: dark){body{background:#111;color:#eee}}"
    "form{display:grid;gap:.6em;min-width:16em}</style></head><body>"
    "<form method=\"post\" action=\"/login\"><h1>Kestra Data Logger</h1>"
    "<label>User <input name=\"user\" autocomplete=\"username\" required></label>"
    "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" required></label>"
    "<button type=\"submit\">Log in</button></form></body></html>";

std::optional<int> system_number(const QString& text)
{
    static const QRegularExpression digit(QStringLiteral("^[1-6]$"));
    if (!digit.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

} // namespace

web_server::web_server(const web_settings& settings, const web_source& source, web_feed& feed, hooks h, QObject* parent)
    : QAbstractHttpServer(parent),
      settings_(settings),
      source_(source),
      feed_(feed),
      hooks_(std::move(h)),
      users_(settings.users),
      sessions_(qint64(settings.session_idle_s) * 1000, qint64(settings.session_max_s) * 1000)
{
    for (const QString& p : users_.problems())
        trace_line(p);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &web_server::accept_sockets);
    session_timer_.setInterval(session_check_ms);
    connect(&session_timer_, &QTimer::timeout, this, &web_server::session_tick);
}

web_server::~web_server()
{
    session_timer_.stop();
    // A maker still reading a file ends at its next chunk once its pipe is cancelled.
    for (QTcpServer* s : servers())
        s->close();
    for (const std::weak_ptr<chunk_pipe>& p : pipes_)
        if (const auto pipe = p.lock())
            pipe->cancel();
    while (streams_->load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool web_server::start()
{
    if (settings_.tls()) {
        QFile cert(settings_.certfile);
        QFile key(settings_.keyfile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            trace_line(QStringLiteral("Web: certificate or key file cannot be read; the view stays off"));
            return false;
        }
        const QSslCertificate certificate(&cert, QSsl::Pem);
        const QByteArray key_pem = key.readAll();
        QSslKey private_key(key_pem, QSsl::Rsa, QSsl::Pem);
        if (private_key.isNull())
            private_key = QSslKey(key_pem, QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || private_key.isNull()) {
            trace_line(QStringLiteral("Web: certificate or key is no PEM this station can use; the view stays off"));
            return false;
        }
        sslSetup(certificate, private_key);
    }
    const QHostAddress address(settings_.listen);
    if (address.isNull()) {
        trace_line(QStringLiteral("Web: listen address %1 is no IP address; the view stays off").arg(settings_.listen));
        return false;
    }
    port_ = listen(address, static_cast<quint16>(settings_.port));
    if (port_ == 0) {
        trace_line(QStringLiteral("Web: cannot listen on %1 port %2; the view stays off").arg(settings_.listen).arg(settings_.port));
        return false;
    }
    if (!address.isLoopback() && users_.empty())
        trace_line(QStringLiteral("Web: no users set; only this machine can open the view"));
    trace_line(QStringLiteral("Web: view on %1://%2:%3/").arg(settings_.tls() ? QStringLiteral("https") : QStringLiteral("http"), settings_.listen).arg(port_));
    session_timer_.start();
    return true;
}

void web_server::session_tick()
{
    const qint64 now = hooks_.now_ms();
    // A page left open keeps its session: only the absolute end closes it.
    for (const QByteArray& token : feed_.sessions())
        sessions_.touch(token, now);
    sessions_.expire(now);
    feed_.close_sessions([this, now](const QByteArray& token) { return sessions_.alive(token, now); });
}

web_server::caller web_server::identify(const QHostAddress& peer, const QByteArray& cookie_header, bool use)
{
    if (loopback_trusted_ && peer.isLoopback())
        return {true, {}};
    const QByteArray token = session_cookie_token(cookie_header);
    if (token.isEmpty())
        return {};
    const qint64 now = hooks_.now_ms();
    const bool ok = use ? sessions_.use(token, now).has_value() : sessions_.alive(token, now);
    return ok ? caller{true, token} : caller{};
}

QByteArray web_server::cookie_attributes() const
{
    return QByteArray("; Path=/; HttpOnly; SameSite=Strict") + (settings_.tls() ? "; Secure" : "");
}

bool web_server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // An upgrade goes to the WebSocket side as it is, which checks path and session itself
    // (accept_sockets); an answer here would land in the middle of its handshake.
    if (header_value(request, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    const QString path = request.url().path();
    const route_match m = match_route(method_name(request), path);
    if (!m.rule) {
        if (m.path_known)
            respond_text(socket, 405, "method not allowed", {{"Allow", allowed_methods(path)}});
        else
            respond_text(socket, 404, "not found");
        return true;
    }
    if (m.rule->needs_login && !identify(socket->peerAddress(), header_value(request, "cookie"), true).allowed) {
        if (m.rule->route == web_route::page)
            respond(socket, 303, {}, {}, {{"Location", "/login"}});
        else
            respond_text(socket, 401, "login needed");
        return true;
    }
    answer(request, socket, *m.rule);
    return true;
}

void web_server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (header_value(request, "upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
        respond_text(socket, 404, "not found");
}

void web_server::answer(const QHttpServerRequest& request, QTcpSocket* socket, const web_route_rule& rule)
{
    const QString path = request.url().path();
    switch (rule.route) {
    case web_route::page: asset(request, socket, QStringLiteral("index.html")); return;
    case web_route::asset: asset(request, socket, path.mid(int(qstrlen(rule.path)))); return;
    case web_route::login_form: login_form(socket); return;
    case web_route::login: login(request, socket); return;
    case web_route::logout: logout(request, socket); return;
    case web_route::state:
    case web_route::trend:
    case web_route::bars:
    case web_route::polar: json_query(request, socket, rule.route); return;
    case web_route::logs: logs(request, socket); return;
    case web_route::log_csv: log_csv(request, socket, path.mid(int(qstrlen(rule.path)))); return;
    case web_route::event_day: event_day(request, socket, path.mid(int(qstrlen(rule.path)))); return;
    case web_route::socket: respond_text(socket, 400, "WebSocket upgrade expected"); return;
    }
}

void web_server::login_form(QTcpSocket* socket)
{
    // The page's own form when it has one; this plain one otherwise.
    QFile page(QStringLiteral(":/web/login.html"));
    respond(socket, 200, "text/html; charset=utf-8",
            with_banner(page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray(login_form_html), banner_));
}

void web_server::login(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString address = socket->peerAddress().toString();
    const qint64 now = hooks_.now_ms();
    if (guard_.locked(address, now)) {
        respond_text(socket, 429, "too many wrong logins; try again in a minute");
        return;
    }
    const QUrlQuery form = form_fields(request.body());
    const QString user = form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    if (hooks_.authenticate) {
        // The check runs on another thread; the answer finds the socket only if it is still open.
        QPointer<web_server> self(this);
        QPointer<QTcpSocket> target(socket);
        hooks_.authenticate(user, password, address, [self, target, address](const login_result& result) {
            if (self && target)
                self->login_answered(target, address, result);
        });
        return;
    }
    const bool ok = users_.check(user, password);
    login_answered(socket, address,
                   {ok ? login_result::outcome::accepted : login_result::outcome::refused, user, role::viewer,
                    QStringLiteral("wrong user or password")});
}

void web_server::login_answered(QTcpSocket* socket, const QString& address, const login_result& result)
{
    const qint64 now = hooks_.now_ms();
    if (result.accepted()) {
        guard_.succeeded(address);
        const QByteArray token = sessions_.open(result.user, now, address);
        trace_line(QStringLiteral("Web: %1 logged in from %2").arg(result.user, address));
        respond(socket, 303, {}, {}, {{"Location", "/"}, {"Set-Cookie", QByteArray(session_cookie_name) + '=' + token + cookie_attributes()}});
        return;
    }
    if (result.result == login_result::outcome::busy) {
        respond_text(socket, 503, result.message.toUtf8(), {{"Retry-After", "5"}});
        return;
    }
    if (result.result == login_result::outcome::locked) {
        respond_text(socket, 429, result.message.toUtf8());
        return;
    }
    if (guard_.failed(address, now))
        tell(QStringLiteral("Web view: 5 wrong logins from %1 within a minute, locked out for a minute").arg(address));
    respond_text(socket, 401, result.message.toUtf8());
}

void web_server::asset(const QHttpServerRequest&, QTcpSocket* socket, const QString& name)
{
    // Names of the page's own files only: no way up or out of the resources.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*(/[A-Za-z0-9_-][A-Za-z0-9._-]*)*$"));
    if (!safe.match(name).hasMatch() || name.contains(QLatin1String(".."))) {
        respond_text(socket, 404, "not found");
        return;
    }
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        respond_text(socket, 404, "not found");
        return;
    }
    // Compiled into the program: reading it is a copy from memory, not the disk.
    static const QMimeDatabase mime;
    QByteArray type = mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
    if (type.startsWith("text/") || type == "application/javascript" || type == "application/json")
        type += "; charset=utf-8";
    respond(socket, 200, type, file.readAll());
}

void web_server::json_query(const QHttpServerRequest& request, QTcpSocket* socket, web_route route)
{
    if (route == web_route::state) {
        QJsonArray panels;
        for (int s = 1; s <= web_feed::systems; ++s) {
            QJsonObject p = source_.panel_view(s);
            p.insert(QStringLiteral("system"), s);
            panels.append(p);
        }
        respond_json(socket, {{QStringLiteral("station"), source_.station_name()},
                              {QStringLiteral("systems"), source_.systems()},
                              {QStringLiteral("panels"), panels},
                              {QStringLiteral("alarms"), source_.alarm_rows()},
                              {QStringLiteral("status"), QJsonArray::fromStringList(feed_.status_lines())}});
        return;
    }
    const QUrlQuery q = request.query();
    const auto system = system_number(q.queryItemValue(QStringLiteral("system")));
    if (!system || !source_.installed(*system)) {
        respond_text(socket, 404, "no such system");
        return;
    }
    if (route == web_route::bars) {
        respond_json(socket, source_.bars(*system));
        return;
    }
    if (route == web_route::polar) {
        respond_json(socket, source_.polar(*system));
        return;
    }
    bool span_ok = false;
    bool width_ok = false;
    const int span = q.queryItemValue(QStringLiteral("span")).toInt(&span_ok);
    const int width = q.queryItemValue(QStringLiteral("width")).toInt(&width_ok);
    if (!span_ok || (span != 3600 && span != 86400) || !width_ok || width < 1 || width > max_trend_width) {
        respond_text(socket, 400, "span must be 3600 or 86400 and width 1..4096");
        return;
    }
    respond_json(socket, source_.trend(*system, span, width));
}

void web_server::logs(const QHttpServerRequest&, QTcpSocket* socket)
{
    QPointer<QTcpSocket> target(socket);
    disk_.post([this, target, places = source_.log_places(), path = source_.event_file_path()] {
        QJsonObject list = list_logs(places, path);
        QMetaObject::invokeMethod(
            this, [target, list] {
                if (target)
                    respond_json(target, list);
            },
            Qt::QueuedConnection);
    });
}

void web_server::log_csv(const QHttpServerRequest&, QTcpSocket* socket, const QString& rest)
{
    // "<system>/<yyyy-mm-dd>.csv", both looked up in the station's own list.
    static const QRegularExpression form(QStringLiteral("^([1-6])/(\\d{4}-\\d{2}-\\d{2})\\.csv$"));
    const auto m = form.match(rest);
    const QDate day = m.hasMatch() ? parse_iso_day(m.captured(2)) : QDate();
    const int system = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (!day.isValid() || !source_.installed(system)) {
        respond_text(socket, 404, "not found");
        return;
    }
    web_log_place place;
    for (const web_log_place& p : source_.log_places())
        if (p.system == system)
            place = p;
    const QByteArray name = QStringLiteral("system%1-%2.csv").arg(system).arg(day.toString(Qt::ISODate)).toLatin1();
    stream(socket, "text/csv; charset=utf-8", name, [place, day](chunk_pipe& pipe) {
        const QStringList files = day_log_files(place, day);
        pipe.begin(!files.isEmpty());
        if (files.isEmpty())
            return true;
        pipe_device out(pipe);
        return write_day_csv(files, out);
    });
}

void web_server::event_day(const QHttpServerRequest&, QTcpSocket* socket, const QString& rest)
{
    const QDate day = parse_iso_day(rest);
    if (!day.isValid()) {
        respond_text(socket, 404, "not found");
        return;
    }
    const QByteArray name = QStringLiteral("events-%1.txt").arg(day.toString(Qt::ISODate)).toLatin1();
    stream(socket, "text/plain; charset=utf-8", name,
           [path = source_.event_file_path(), day](chunk_pipe& pipe) { return stream_event_day(path, day, pipe); });
}

namespace {

// Sends what a pipe carries to one client as an HTTP response with chunked transfer coding. Lives
// as a child of the socket, so it ends with it; ending cancels the pipe and frees its maker.
class stream_sender final : public QObject {
public:
    static constexpr qint64 socket_high_water = 128 * 1024;

    stream_sender(QTcpSocket* socket, std::shared_ptr<chunk_pipe> pipe, QByteArray type, QByteArray name)
        : QObject(socket), socket_(socket), pipe_(std::move(pipe)), type_(std::move(type)), name_(std::move(name))
    {
        connect(socket, &QTcpSocket::bytesWritten, this, &stream_sender::pump);
        pipe_->set_notify([this] { QMetaObject::invokeMethod(this, &stream_sender::pump, Qt::QueuedConnection); });
    }
    ~stream_sender() override { pipe_->cancel(); }

    void pump()
    {
        if (done_ || socket_->bytesToWrite() > socket_high_water)
            return;
        std::deque<QByteArray> chunks;
        const chunk_pipe::state s = pipe_->take(chunks);
        if (!s.begun)
            return;
        if (!started_) {
            started_ = true;
            if (!s.found) {
                respond_text(socket_, 404, "not found");
                end();
                return;
            }
            socket_->write("HTTP/1.1 200 OK\r\nContent-Type: " + type_ + "\r\nContent-Disposition: attachment; filename=\"" + name_
                           + "\"\r\nTransfer-Encoding: chunked\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n\r\n");
        }
        for (const QByteArray& c : chunks)
            if (!c.isEmpty())
                socket_->write(QByteArray::number(c.size(), 16) + "\r\n" + c + "\r\n");
        if (!s.finished)
            return;
        if (s.ok) {
            socket_->write("0\r\n\r\n");
        } else {
            // A read that failed half-way must not look like a whole file: the client sees the
            // connection end without the last chunk.
            trace_line(QStringLiteral("Web: a download ended early, the file could not be read"));
            socket_->abort();
        }
        end();
    }

private:
    void end()
    {
        done_ = true;
        deleteLater();
    }

    QTcpSocket* socket_;
    std::shared_ptr<chunk_pipe> pipe_;
    QByteArray type_;
    QByteArray name_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace

void web_server::stream(QTcpSocket* socket, const QByteArray& content_type, const QByteArray& file_name,
                        std::function<bool(chunk_pipe&)> maker)
{
    if (streams_->load() >= max_streams) {
        respond_text(socket, 503, "too many downloads at once; try again shortly", {{"Retry-After", "5"}});
        return;
    }
    auto pipe = std::make_shared<chunk_pipe>();
    std::erase_if(pipes_, [](const std::weak_ptr<chunk_pipe>& p) { return p.expired(); });
    pipes_.push_back(pipe);
    new stream_sender(socket, pipe, content_type, file_name);
    streams_->fetch_add(1);
    std::thread([pipe, maker = std::move(maker), count = streams_] {
        const bool ok = maker(*pipe);
        pipe->finish(ok);
        count->fetch_sub(1);
    }).detach();
}

void web_server::accept_sockets()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> ws = nextPendingWebSocketConnection();
        if (!ws)
            continue;
        const QNetworkRequest request = ws->request();
        const caller who = identify(ws->peerAddress(), request.rawHeader("Cookie"), true);
        if (request.url().path() != QLatin1String("/ws") || !who.allowed) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("login needed"));
            ws.release()->deleteLater();
            continue;
        }
        feed_.add_client(std::move(ws), who.session);
    }
}

} // namespace kestra
