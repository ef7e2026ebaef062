/*
 * Serves the browser view over HTTP. start opens the listener, and every accepted socket gets an
 * http_connection that passes ordinary requests to handleRequest and upgrade requests to upgrade.
 * handleRequest checks the Host, the route, a POST's origin and the login in that order before
 * answer dispatches on the route. session_tick renews sessions with an open feed, expires the
 * rest, and closes their feeds and downloads. Downloads run their maker on detached threads
 * filling a chunk_pipe, counted in streams_, which the destructor cancels and waits out.
 */
#include "web/web_server.h"
#include "platform/trace.h"
#include "web/chunk_pipe.h"
#include "web/http_answer.h"
#include "web/http_connection.h"
#include "web/peer_key.h"
#include "web/server_tls.h"
#include "web/stream_sender.h"
#include "web/login_page.h"
#include "web/web_disk.h"
#include "web/web_feed.h"
#include "web/web_listener.h"
#include "web/web_source.h"
#include <QFile>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <chrono>
#include <thread>

namespace kestra {

namespace {

// The downloads of a client without a session count by its address, under this mark.
constexpr char peer_owner_prefix[] = "peer:";

void respond(QTcpSocket* socket, int code, const QByteArray& type, const QByteArray& body, const header_list& extra = {})
{
    write_answer(socket, code, type, body, extra);
}

void respond_text(QTcpSocket* socket, int code, const QByteArray& text, const header_list& extra = {})
{
    respond(socket, code, "text/plain; charset=utf-8", text + '\n', extra);
}

void respond_json(QTcpSocket* socket, const QJsonObject& o)
{
    respond(socket, 200, "application/json", QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString method_name(const http_request& request) { return QString::fromLatin1(request.method_text()); }

QByteArray header_value(const http_request& request, const QByteArray& name) { return request.value(name); }

// Builds the Allow header: a rule counts only when match_route, given that rule's own method,
// picks it. Example: "/login" gives "GET, HEAD" from the first rule and ", POST" from the second,
// so "GET, HEAD, POST".
QByteArray allowed_methods(const QString& path)
{
    QByteArray allow;
    for (const web_route_rule& r : web_routes)
        if (match_route(QLatin1String(r.method), path).rule == &r)
            allow += (allow.isEmpty() ? "" : ", ") + QByteArray(r.method) + (qstrcmp(r.method, "GET") == 0 ? ", HEAD" : "");
    return allow;
}

// Form fields of an application/x-www-form-urlencoded body.
QUrlQuery form_fields(const QByteArray& body)
{
    // QUrlQuery does not read '+' as a space, so it is rewritten to %20 first; a plus the user
    // typed arrives as %2B and stays a plus.
    QByteArray b = body;
    b.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(b));
}

const char login_form_html[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Kestra Data Logger</title>"
    "</head><body>"
    "<form method=\"post\" action=\"/login\"><h1>Kestra Data Logger</h1>"
    "<label>User <input name=\"user\" autocomplete=\"username\" required></label>"
    "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" required></label>"
    "<button type=\"submit\">Log in</button></form></body></html>";

std::optional<int> system_number(const QString& text)
{
    // Exactly one digit from 1 to 6: "7", "06" and " 1" all give nullopt.
    static const QRegularExpression digit(QStringLiteral("^[1-6]$"));
    if (!digit.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

} // namespace

// Session limits come in seconds and are widened to 64 bits before the multiply by 1000, so a
// large setting cannot overflow int.
web_server::web_server(const web_settings& settings, const web_source& source, web_feed& feed, hooks h, QObject* parent)
    : QObject(parent),
      settings_(settings),
      source_(source),
      feed_(feed),
      hooks_(std::move(h)),
      users_(settings.users),
      sessions_(qint64(settings.session_idle_s) * 1000, qint64(settings.session_max_s) * 1000),
      loopback_trusted_(settings.loopback_trusted()),
      // Named without a version: the handshake's Server header tells a prober nothing.
      sockets_(QStringLiteral("Kestra"), QWebSocketServer::NonSecureMode)
{
    for (const QString& p : users_.problems())
        trace_line(p);
    connect(&sockets_, &QWebSocketServer::newConnection, this, &web_server::accept_sockets);
    session_timer_.setInterval(session_check_ms);
    connect(&session_timer_, &QTimer::timeout, this, &web_server::session_tick);
    connection_timer_.setInterval(connection_check_ms);
    connect(&connection_timer_, &QTimer::timeout, this, &web_server::connection_tick);
}

web_server::~web_server()
{
    // Teardown order: the timers stop so no tick runs mid-teardown, the listener stops taking
    // connections, and every live pipe is cancelled; the listener and its child sockets are
    // deleted only after the wait below.
    session_timer_.stop();
    connection_timer_.stop();
    // A maker still reading a file ends at its next chunk once its pipe is cancelled.
    if (listener_)
        listener_->close();
    for (const std::weak_ptr<chunk_pipe>& p : pipes_)
        if (const auto pipe = p.lock())
            pipe->cancel();
    // streams_ is shared with the download threads, which lower it after pipe->finish; polling
    // each millisecond blocks here until the last maker has returned.
    while (streams_->load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The sockets (and the downloads on them) go before what they report to.
    delete listener_;
}

// Leaves the view off and returns false for a view_off setting, a TLS setup that fails, a listen
// address that is no literal IP, or a failed listen; the timers start only on success.
bool web_server::start()
{
    if (settings_.view_off) {
        trace_line(QStringLiteral("Web: the settings of [Web] leave the view off: %1").arg(settings_.problems.join(QStringLiteral("; "))));
        return false;
    }
    std::optional<QSslConfiguration> tls;
    if (settings_.tls()) {
        const server_tls made = make_server_tls(settings_.certfile, settings_.keyfile);
        if (!made.config) {
            trace_line(QStringLiteral("Web: %1; the view stays off").arg(made.problem));
            return false;
        }
        tls = made.config;
    }
    const QHostAddress address(settings_.listen);
    // QHostAddress parses only literal addresses, so a host name gives a null address rather than
    // a lookup.
    if (address.isNull()) {
        trace_line(QStringLiteral("Web: listen address %1 is no IP address; the view stays off").arg(settings_.listen));
        return false;
    }
    listener_ = new web_listener({settings_.max_connections, settings_.max_per_address}, tls);
    listener_->on_socket = [this](QTcpSocket* socket) { take_socket(socket); };
    if (!listener_->listen(address, static_cast<quint16>(settings_.port))) {
        trace_line(QStringLiteral("Web: cannot listen on %1 port %2: %3; the view stays off")
                       .arg(url_host(address))
                       .arg(settings_.port)
                       .arg(listener_->errorString()));
        // exchange deletes the listener and leaves listener_ null, so connections() and the
        // destructor find no listener.
        delete std::exchange(listener_, nullptr);
        return false;
    }
    // Read back from the server, so a configured port 0 reports the port the system chose.
    port_ = listener_->serverPort();
    // hosts_ is set before control returns to the event loop, so it exists before handleRequest or
    // upgrade can run and dereference it.
    hosts_.emplace(address, settings_.tls(), settings_.host_names);
    if (!address.isLoopback() && users_.empty())
        trace_line(QStringLiteral("Web: no users set; only this machine can open the view"));
    trace_line(QStringLiteral("Web: view on %1://%2:%3/").arg(settings_.tls() ? QStringLiteral("https") : QStringLiteral("http"), url_host(address)).arg(port_));
    session_timer_.start();
    connection_timer_.start();
    return true;
}

int web_server::connections() const { return listener_ ? listener_->connections() : 0; }

void web_server::take_socket(QTcpSocket* socket)
{
    // The first callback takes ordinary requests; the second takes upgrade requests, and its bool
    // tells whether the socket was handed to the WebSocket server.
    new http_connection(socket, {hooks_.now_ms, [this](const http_request& r, QTcpSocket* s) { handleRequest(r, s); },
                                 [this](const http_request& r, QTcpSocket* s) { return upgrade(r, s); }});
}

void web_server::connection_tick()
{
    if (!listener_)
        return;
    for (QTcpSocket* socket : listener_->findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly))
        if (http_connection* c = http_connection::of(socket))
            c->tick();
}

void web_server::session_tick()
{
    const qint64 now = hooks_.now_ms();
    // A page left open keeps its session: only the absolute end closes it.
    for (const QByteArray& token : feed_.sessions())
        sessions_.touch(token, now);
    // Expiry runs after the touches, so a session with an open feed is not lost to its idle limit;
    // close_sessions then shuts the feeds whose session did not survive.
    sessions_.expire(now);
    feed_.close_sessions([this, now](const QByteArray& token) { return sessions_.alive(token, now); });
    // Finished senders leave null QPointers behind; erasing them keeps senders_ from growing with
    // every download.
    std::erase_if(senders_, [](const QPointer<stream_sender>& s) { return s.isNull(); });
    // Walks a copy, so senders_ is not the vector being walked while cut() runs; downloads owned
    // by a "peer:" key have no session and are never cut here.
    for (const QPointer<stream_sender>& s : std::vector(senders_))
        if (s && !s->owner().startsWith(peer_owner_prefix) && !sessions_.alive(s->owner(), now))
            s->cut();
}

// Trusted loopback passes with no session. Otherwise the cookie's token must name a live session:
// use = true renews it, use = false only checks it. Example: no cookie gives an empty token and a
// refused caller.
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
    // Secure is added only under TLS, since a browser will not keep a Secure cookie set over plain
    // HTTP.
    return QByteArray("; Path=/; HttpOnly; SameSite=Strict") + (settings_.tls() ? "; Secure" : "");
}

void web_server::handleRequest(const http_request& request, QTcpSocket* socket)
{
    // A name that merely resolves to the station (DNS rebinding) is no way in.
    if (!hosts_->host_allowed(request.value("host"))) {
        respond_text(socket, 400, "the Host names no address of this station");
        return;
    }
    const QString path = request.url().path();
    const QString method = method_name(request);
    // Marked before any answer is written, so whatever answers a HEAD goes out without its body.
    mark_head_only(socket, method == QStringLiteral("HEAD"));
    const route_match m = match_route(method, path);
    // No rule: 405 with the path's Allow list when another method holds the path, 404 otherwise.
    if (!m.rule) {
        if (m.path_known)
            respond_text(socket, 405, "method not allowed", {{"Allow", allowed_methods(path)}});
        else
            respond_text(socket, 404, "not found");
        return;
    }
    // Only the view's own pages post: another site's form, and a post that names no origin, are refused.
    if (request.method() == http_request::Method::Post
        && !hosts_->post_allowed(request.value("origin"), request.value("sec-fetch-site"), request.value("host"))) {
        respond_text(socket, 403, "posts come from the view's own page only");
        return;
    }
    // Routes without needs_login (login form, login, logout) pass with an empty session, so answer
    // makes their owner the peer key.
    const caller who = m.rule->needs_login ? identify(socket->peerAddress(), header_value(request, "cookie"), true) : caller{true, {}};
    if (!who.allowed) {
        // A browser asking for the page is redirected to the login form; an API call gets a bare
        // 401.
        if (m.rule->route == web_route::page)
            respond(socket, 303, {}, {}, {{"Location", "/login"}});
        else
            respond_text(socket, 401, "login needed");
        return;
    }
    answer(request, socket, *m.rule, who);
}

// Returns true only once the socket has gone to sockets_; every refusal asks for the connection to
// be closed.
bool web_server::upgrade(const http_request& request, QTcpSocket* socket)
{
    const bool websocket = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    if (!websocket || request.url().path() != QLatin1String("/ws") || request.method() != http_request::Method::Get) {
        respond_text(socket, 400, "no such upgrade", {{"Connection", "close"}});
        return false;
    }
    // A browser always names the page that opens a WebSocket; only a page of the view's own may.
    const QByteArray origin = request.value("origin");
    // An absent Origin is not refused here; such a request must still pass the login check below.
    if (!hosts_->host_allowed(request.value("host")) || (!origin.isEmpty() && !hosts_->origin_allowed(origin, request.value("host")))) {
        respond_text(socket, 403, "the live feed is for the view's own page only", {{"Connection", "close"}});
        return false;
    }
    // use = false: the session is only checked here; accept_sockets renews it once the handshake
    // is done.
    if (!identify(socket->peerAddress(), request.value("cookie"), false).allowed) {
        respond_text(socket, 401, "login needed", {{"Connection", "close"}});
        return false;
    }
    // From here the WebSocket side owns the socket; it reads the handshake itself.
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    sockets_.handleConnection(socket);
    // Its handshake is already buffered: nothing new would arrive to announce it.
    Q_EMIT socket->readyRead();
    return true;
}

void web_server::answer(const http_request& request, QTcpSocket* socket, const web_route_rule& rule, const caller& who)
{
    const QString path = request.url().path();
    // A download belongs to its session; a trusted loopback client has none and counts by address.
    const QByteArray owner = who.session.isEmpty() ? peer_owner_prefix + peer_key(socket->peerAddress()).toLatin1() : who.session;
    // Prefix routes pass what follows the prefix: "/assets/app.js" gives "app.js", and
    // "/api/logs/3/<day>.csv" gives "3/<day>.csv".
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
    case web_route::log_csv: log_csv(socket, path.mid(int(qstrlen(rule.path))), owner); return;
    case web_route::event_day: event_day(socket, path.mid(int(qstrlen(rule.path))), owner); return;
    // A GET /ws that reaches here carried no upgrade; the live feed is opened only through
    // upgrade.
    case web_route::socket: respond_text(socket, 400, "WebSocket upgrade expected"); return;
    }
}

void web_server::login_form(QTcpSocket* socket)
{
    // The page's own form when it has one; this plain one otherwise.
    QFile page(QStringLiteral(":/web/login.html"));
    // Under no-referrer a browser posts the form with Origin "null", which the login refuses: the
    // form's page keeps its origin on its own post, and still sends nothing to another site.
    respond(socket, 200, "text/html; charset=utf-8",
            with_banner(page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray(login_form_html), banner_),
            {{"Referrer-Policy", "same-origin"}});
}

void web_server::login(const http_request& request, QTcpSocket* socket)
{
    // The full address goes to the trace and the session; the peer key, which groups addresses,
    // decides lockouts.
    const QString address = socket->peerAddress().toString();
    const QString peer = peer_key(socket->peerAddress());
    const qint64 now = hooks_.now_ms();
    // Checked in order: the form content type (415), a lockout of this peer key (429), then the
    // station-wide login rate (429 with Retry-After).
    if (!request.value("content-type").startsWith("application/x-www-form-urlencoded")) {
        respond_text(socket, 415, "the login is a form (application/x-www-form-urlencoded)");
        return;
    }
    if (guard_.locked(peer, now)) {
        respond_text(socket, 429, "too many wrong logins; try again in a minute");
        return;
    }
    if (!check_rate_.take(now)) {
        respond_text(socket, 429, "too many logins at once; try again in a second", {{"Retry-After", "1"}});
        return;
    }
    const QUrlQuery form = form_fields(request.body());
    const QString user = form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    // With an authenticate hook the answer comes later through its callback; the QPointers keep it
    // from touching a server or socket deleted in the meantime.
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
    // Without the hook the settings' user list decides, and an accepted login always gets the
    // viewer role.
    const bool ok = users_.check(user, password);
    login_answered(socket, address,
                   {ok ? login_result::outcome::accepted : login_result::outcome::refused, user, role::viewer,
                    QStringLiteral("wrong user or password")});
}

void web_server::login_answered(QTcpSocket* socket, const QString& address, const login_result& result)
{
    const qint64 now = hooks_.now_ms();
    // Failures count by the address's lockout key: an IPv6 client rotating within its /64 is one.
    const QString peer = peer_key(socket->peerAddress());
    // Success clears the peer's failures and opens a session whose token becomes the cookie, with
    // a 303 to the page.
    if (result.accepted()) {
        guard_.succeeded(peer);
        const QByteArray token = sessions_.open(result.user, now, address);
        trace_line(QStringLiteral("Web: %1 logged in from %2").arg(result.user, address));
        respond(socket, 303, {}, {}, {{"Location", "/"}, {"Set-Cookie", QByteArray(session_cookie_name) + '=' + token + cookie_attributes()}});
        return;
    }
    // busy and locked answer without counting as a failure; any other outcome that is not accepted
    // reaches guard_.failed.
    if (result.result == login_result::outcome::busy) {
        respond_text(socket, 503, result.message.toUtf8(), {{"Retry-After", "5"}});
        return;
    }
    if (result.result == login_result::outcome::locked) {
        respond_text(socket, 429, result.message.toUtf8());
        return;
    }
    // The event is told only when failed() returns true; the wrong login is answered 401 either
    // way.
    if (guard_.failed(peer, now))
        tell(QStringLiteral("Web view: 5 wrong logins from %1 within a minute, locked out for a minute").arg(peer));
    respond_text(socket, 401, result.message.toUtf8());
}

void web_server::asset(const http_request&, QTcpSocket* socket, const QString& name)
{
    // Names of the page's own files only: no way up or out of the resources.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*(/[A-Za-z0-9_-][A-Za-z0-9._-]*)*$"));
    // Each segment must start with a letter, digit, '_' or '-', so no segment is empty or begins
    // with a dot and there is no leading slash; the ".." test also rejects names like "a..b".
    // Example: "css/site.css" passes, while "../x" and ".env" get 404.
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
    // MatchExtension judges by the name alone; text types, JavaScript and JSON get a UTF-8 charset
    // added.
    QByteArray type = mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
    if (type.startsWith("text/") || type == "application/javascript" || type == "application/json")
        type += "; charset=utf-8";
    respond(socket, 200, type, file.readAll());
}

void web_server::json_query(const http_request& request, QTcpSocket* socket, web_route route)
{
    if (route == web_route::state) {
        QJsonArray panels;
        // The state lists all six panels, each tagged with its system number, whichever systems
        // are installed.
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
    // The system must be one digit 1..6 and installed, else 404; bars and polar need nothing more.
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
    // A missing or non-numeric span or width fails toInt and is refused along with out-of-range
    // values.
    if (!span_ok || (span != 3600 && span != 86400) || !width_ok || width < 1 || width > max_trend_width) {
        respond_text(socket, 400, "span must be 3600 or 86400 and width 1..4096");
        return;
    }
    respond_json(socket, source_.trend(*system, span, width));
}

void web_server::logs(const http_request&, QTcpSocket* socket)
{
    // The listing reads the disk, so it runs on disk_; log_places and the event path are copied
    // here, so the worker never calls source_.
    QPointer<QTcpSocket> target(socket);
    // hold() here and release() after the answer bracket the time the connection waits on the
    // disk.
    http_connection::of(socket)->hold();
    disk_.post([this, target, places = source_.log_places(), path = source_.event_file_path()] {
        QJsonObject list = list_logs(places, path);
        // The answer is queued back to this object's thread; target is null if the socket was
        // deleted meanwhile, and then nothing is written.
        QMetaObject::invokeMethod(
            this, [target, list] {
                if (!target)
                    return;
                respond_json(target, list);
                if (http_connection* c = http_connection::of(target))
                    c->release();
            },
            Qt::QueuedConnection);
    });
}

void web_server::log_csv(QTcpSocket* socket, const QString& rest, const QByteArray& owner)
{
    // "<system>/<yyyy-mm-dd>.csv", both looked up in the station's own list.
    static const QRegularExpression form(QStringLiteral("^([1-6])/(\\d{4}-\\d{2}-\\d{2})\\.csv$"));
    const auto m = form.match(rest);
    // A failed match leaves the day invalid, which alone gives 404.
    const QDate day = m.hasMatch() ? parse_iso_day(m.captured(2)) : QDate();
    const int system = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (!day.isValid() || !source_.installed(system)) {
        respond_text(socket, 404, "not found");
        return;
    }
    web_log_place place;
    // If several places name the system the last one wins; with none, place stays
    // default-constructed.
    for (const web_log_place& p : source_.log_places())
        if (p.system == system)
            place = p;
    const QByteArray name = QStringLiteral("system%1-%2.csv").arg(system).arg(day.toString(Qt::ISODate)).toLatin1();
    stream(socket, "text/csv; charset=utf-8", name, owner, [place, day](chunk_pipe& pipe) {
        const QStringList files = day_log_files(place, day);
        // begin is told whether any file exists for the day; with none the maker stops there and
        // reports success.
        pipe.begin(!files.isEmpty());
        if (files.isEmpty())
            return true;
        pipe_device out(pipe);
        return write_day_csv(files, out);
    });
}

void web_server::event_day(QTcpSocket* socket, const QString& rest, const QByteArray& owner)
{
    // The rest must be the day alone; anything parse_iso_day does not accept gives 404.
    const QDate day = parse_iso_day(rest);
    if (!day.isValid()) {
        respond_text(socket, 404, "not found");
        return;
    }
    const QByteArray name = QStringLiteral("events-%1.txt").arg(day.toString(Qt::ISODate)).toLatin1();
    stream(socket, "text/plain; charset=utf-8", name, owner,
           [path = source_.event_file_path(), day](chunk_pipe& pipe) { return stream_event_day(path, day, pipe); });
}

void web_server::stream(QTcpSocket* socket, const QByteArray& content_type, const QByteArray& file_name, const QByteArray& owner,
                        std::function<bool(chunk_pipe&)> maker)
{
    // The per-owner limit comes first (429), then the station-wide one (503); owner is the session
    // token or the "peer:" address key.
    if (downloads_.value(owner) >= max_streams_per_session) {
        respond_text(socket, 429, "two downloads at once per session; try again when one is done", {{"Retry-After", "5"}});
        return;
    }
    if (streams_->load() >= max_streams) {
        respond_text(socket, 503, "too many downloads at once; try again shortly", {{"Retry-After", "5"}});
        return;
    }
    auto pipe = std::make_shared<chunk_pipe>();
    // Only a weak reference is kept, enough for the destructor to cancel the pipe; expired entries
    // are pruned on each new download.
    std::erase_if(pipes_, [](const std::weak_ptr<chunk_pipe>& p) { return p.expired(); });
    pipes_.push_back(pipe);
    // The count rises before the sender exists and falls in its callback, which drops the entry at
    // zero.
    ++downloads_[owner];
    senders_.emplace_back(new stream_sender(socket, pipe, content_type, file_name, owner, [this, owner] {
        if (--downloads_[owner] <= 0)
            downloads_.remove(owner);
    }));
    streams_->fetch_add(1);
    // The thread holds its own shared copies of the pipe and the counter, so neither goes away
    // under it; it is detached, and the destructor waits on the counter instead of joining.
    std::thread([pipe, maker = std::move(maker), count = streams_] {
        const bool ok = maker(*pipe);
        pipe->finish(ok);
        count->fetch_sub(1);
    }).detach();
}

void web_server::accept_sockets()
{
    while (sockets_.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> ws(sockets_.nextPendingConnection());
        if (!ws)
            continue;
        const QNetworkRequest request = ws->request();
        // This identify renews the session, which upgrade only checked; the path and the login are
        // checked again on the finished handshake.
        const caller who = identify(ws->peerAddress(), request.rawHeader("Cookie"), true);
        if (request.url().path() != QLatin1String("/ws") || !who.allowed) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("login needed"));
            // Released from the unique_ptr and left to the event loop to delete, rather than
            // deleted at once.
            ws.release()->deleteLater();
            continue;
        }
        // A trusted loopback client is added with an empty session.
        feed_.add_client(std::move(ws), who.session);
    }
}

} // namespace kestra
