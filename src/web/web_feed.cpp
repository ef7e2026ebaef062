/*
 * Pushes the station's live state to WebSocket clients. A new client at once gets hello, every
 * system's panel and the alarms. Later changes set flags per system or gather trend samples, and a
 * single-shot timer flushes them in two lanes per system: live (panel and trend) and evaluation
 * (bars and polar), each at most once per its interval. Panels go out as diffs against
 * last_panel_, the last view sent. Alarms and status lines go out at once, and a client whose
 * unsent backlog would pass the limit is dropped.
 */
#include "web/web_feed.h"
#include "platform/trace.h"
#include "web/trend_json.h"
#include "web/web_source.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <algorithm>
#include <utility>

namespace kestra {

namespace {

QString serialise(const QJsonObject& message) { return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)); }

} // namespace

// Only keys of now are compared, so a key that vanished from the view is not reported.
QJsonObject changed_fields(const QJsonObject& before, const QJsonObject& now)
{
    QJsonObject diff;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            diff.insert(it.key(), it.value());
    return diff;
}

QJsonObject trace_object(const web_feed::trace_values& values)
{
    QJsonObject o;
    // Traces without a value are left out of the object.
    for (size_t k = 0; k < values.size(); ++k)
        if (values[k])
            o.insert(QLatin1String(trend_trace_keys[k]), *values[k]);
    return o;
}

web_feed::web_feed(const web_source& source, std::function<qint64()> now_ms, QObject* parent)
    : QObject(parent), source_(source), now_ms_(std::move(now_ms))
{
    // Single-shot: schedule rearms it for the nearest due lane after every flush.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &web_feed::flush_tick);
}

web_feed::~web_feed()
{
    for (client& c : clients_) {
        // Disconnected first, so that abort cannot call remove while clients_ is being walked.
        QObject::disconnect(c.socket, nullptr, this, nullptr);
        c.socket->abort();
        delete c.socket;
    }
}

void web_feed::add_client(std::unique_ptr<QWebSocket> socket, const QByteArray& session)
{
    QWebSocket* s = socket.release();
    // Parented to the feed, so the socket goes with it.
    s->setParent(this);
    // The view is read-only: what a client sends is read and thrown away.
    connect(s, &QWebSocket::textMessageReceived, this, [](const QString&) {});
    connect(s, &QWebSocket::binaryMessageReceived, this, [](const QByteArray&) {});
    connect(s, &QWebSocket::disconnected, this, [this, s] { remove(s); });
    clients_.push_back({s, session});

    QJsonObject hello{{QStringLiteral("type"), QStringLiteral("hello")},
                      {QStringLiteral("station"), source_.station_name()},
                      {QStringLiteral("systems"), source_.systems()}};
    send(*s, serialise(hello));
    for (int slot = 0; slot < systems; ++slot) {
        // The cache is filled only once; a dirty flag set meanwhile still leads to a diff against
        // it at the next flush.
        if (last_panel_[slot].isEmpty())
            last_panel_[slot] = source_.panel_view(slot + 1);
        QJsonObject panel = last_panel_[slot];
        panel.insert(QStringLiteral("type"), QStringLiteral("panel"));
        panel.insert(QStringLiteral("system"), slot + 1);
        send(*s, serialise(panel));
    }
    send(*s, serialise(alarms_message()));
    // Work held back while no client was there, such as a dirty panel, is scheduled now.
    schedule();
}

void web_feed::close_sessions(const std::function<bool(const QByteArray&)>& alive)
{
    // Sockets are collected first because remove erases from clients_. A client without a session
    // is never closed here.
    std::vector<QWebSocket*> ended;
    for (const client& c : clients_)
        if (!c.session.isEmpty() && !alive(c.session))
            ended.push_back(c.socket);
    for (QWebSocket* s : ended) {
        s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("session expired"));
        remove(s);
    }
}

QList<QByteArray> web_feed::sessions() const
{
    QList<QByteArray> out;
    for (const client& c : clients_)
        if (!c.session.isEmpty())
            out << c.session;
    return out;
}

void web_feed::panel_changed(int slot)
{
    if (slot < 0 || slot >= systems)
        return;
    // The flag is kept even without clients, so the first flush after a client joins brings its
    // panel up to date.
    panel_dirty_[slot] = true;
    if (!clients_.empty())
        schedule();
}

void web_feed::trend_sample(int slot, qint64 utc_ms, const trace_values& values)
{
    // Samples are thrown away while nobody watches.
    if (slot < 0 || slot >= systems || clients_.empty())
        return;
    trend_pending& p = trend_[slot];
    for (size_t k = 0; k < values.size(); ++k) {
        const auto& v = values[k];
        if (!v)
            continue;
        // The first sample since the last send resets the extremes: values 3, then 5, then 4 leave
        // low 3, high 5 and last 4.
        if (!p.any || !p.low[k] || *v < *p.low[k])
            p.low[k] = v;
        if (!p.any || !p.high[k] || *v > *p.high[k])
            p.high[k] = v;
    }
    p.any = true;
    p.t = utc_ms;
    p.last = values;
    schedule();
}

void web_feed::status_line(const QString& line)
{
    status_.push_back(line);
    // Keeps the newest status_lines_kept lines; only the new line is broadcast.
    while (static_cast<int>(status_.size()) > status_lines_kept)
        status_.pop_front();
    if (!clients_.empty())
        broadcast({{QStringLiteral("type"), QStringLiteral("status")}, {QStringLiteral("text"), line}});
}

QJsonObject web_feed::alarms_message() const
{
    return {{QStringLiteral("type"), QStringLiteral("alarms")},
            {QStringLiteral("rows"), source_.alarm_rows()},
            {QStringLiteral("engineer_call"), source_.engineer_call()}};
}

void web_feed::alarms_changed()
{
    if (!clients_.empty())
        broadcast(alarms_message());
}

void web_feed::bars_changed(int slot) { evaluation_changed(slot, bars_dirty_); }

void web_feed::polar_changed(int slot) { evaluation_changed(slot, polar_dirty_); }

void web_feed::evaluation_changed(int slot, std::array<bool, systems>& dirty)
{
    // Unlike the panel, bars and polar are not marked while nobody watches.
    if (slot < 0 || slot >= systems || clients_.empty())
        return;
    dirty[slot] = true;
    schedule();
}

void web_feed::send_evaluation(int slot, const QString& type)
{
    QJsonObject m = type == QLatin1String("bars") ? source_.bars(slot + 1) : source_.polar(slot + 1);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("system"), slot + 1);
    broadcast(m);
}

bool web_feed::pending(int slot, lane l) const
{
    return l == live_lane ? panel_dirty_[slot] || trend_[slot].any : bars_dirty_[slot] || polar_dirty_[slot];
}

qint64 web_feed::wait_ms(int slot, lane l, qint64 now) const
{
    const auto& last = last_send_[slot][l];
    // A lane never sent waits nothing; with an interval of 1000 ms, a lane sent 400 ms ago waits
    // 600 ms.
    return last ? std::max<qint64>(0, lane_interval_ms[l] - (now - *last)) : 0;
}

void web_feed::flush_tick()
{
    if (clients_.empty())
        return;
    const qint64 now = now_ms_();
    for (int slot = 0; slot < systems; ++slot) {
        for (const lane l : {live_lane, evaluation_lane}) {
            if (!pending(slot, l) || wait_ms(slot, l, now) > 0)
                continue;
            // The send time is recorded before sending, also when send_panel then finds no change.
            last_send_[slot][l] = now;
            if (l == live_lane) {
                if (panel_dirty_[slot])
                    send_panel(slot);
                if (trend_[slot].any)
                    send_trend(slot);
                continue;
            }
            // exchange clears each flag as it reads it.
            if (std::exchange(bars_dirty_[slot], false))
                send_evaluation(slot, QStringLiteral("bars"));
            if (std::exchange(polar_dirty_[slot], false))
                send_evaluation(slot, QStringLiteral("polar"));
        }
    }
    // Lanes still waiting out their interval get the timer for their turn.
    schedule();
}

void web_feed::send_panel(int slot)
{
    panel_dirty_[slot] = false;
    const QJsonObject view = source_.panel_view(slot + 1);
    QJsonObject diff = changed_fields(last_panel_[slot], view);
    last_panel_[slot] = view;
    // When nothing changed, the cache is updated but no message goes out.
    if (diff.isEmpty())
        return;
    diff.insert(QStringLiteral("type"), QStringLiteral("panel"));
    diff.insert(QStringLiteral("system"), slot + 1);
    broadcast(diff);
}

void web_feed::send_trend(int slot)
{
    trend_pending& p = trend_[slot];
    QJsonObject m{{QStringLiteral("type"), QStringLiteral("trend")},
                  {QStringLiteral("system"), slot + 1},
                  {QStringLiteral("t"), p.t},
                  {QStringLiteral("v"), trace_object(p.last)}};
    // Several samples in one message: their extremes keep a spike between two messages visible.
    if (p.low != p.high) {
        m.insert(QStringLiteral("min"), trace_object(p.low));
        m.insert(QStringLiteral("max"), trace_object(p.high));
    }
    // Reset, so the next sample starts new extremes.
    p = trend_pending{};
    broadcast(m);
}

void web_feed::schedule()
{
    if (clients_.empty())
        return;
    const qint64 now = now_ms_();
    std::optional<qint64> wait;
    // The evaluation lane's interval only seeds the minimum; the wait is the smallest over all
    // pending lanes.
    for (int slot = 0; slot < systems; ++slot)
        for (const lane l : {live_lane, evaluation_lane})
            if (pending(slot, l))
                wait = std::min(wait.value_or(lane_interval_ms[evaluation_lane]), wait_ms(slot, l, now));
    // With nothing pending, the timer is left as it is.
    if (!wait)
        return;
    // An armed timer is never later than what is due now: every wait only shrinks towards it.
    if (!timer_.isActive() || timer_.remainingTime() > *wait)
        timer_.start(static_cast<int>(*wait));
}

void web_feed::broadcast(const QJsonObject& message)
{
    const QString text = serialise(message);
    // The message's characters are counted once, however many clients get it.
    serialised_bytes_ += text.size();
    // Targets are copied because send may drop a client, and dropping erases it from clients_.
    std::vector<QWebSocket*> targets;
    targets.reserve(clients_.size());
    for (const client& c : clients_)
        targets.push_back(c.socket);
    for (QWebSocket* s : targets)
        send(*s, text);
}

void web_feed::send(QWebSocket& socket, const QString& text)
{
    // The new text's length counts against max_backlog_bytes before it is queued; a client over
    // the limit is dropped rather than sent the message.
    if (socket.bytesToWrite() + text.size() > max_backlog_bytes) {
        drop(&socket, QStringLiteral("Web: client %1 dropped, %2 bytes unsent").arg(socket.peerAddress().toString()).arg(socket.bytesToWrite()));
        return;
    }
    socket.sendTextMessage(text);
}

void web_feed::drop(QWebSocket* socket, const QString& why)
{
    trace_line(why);
    ++dropped_;
    emit client_dropped(why);
    // Abort discards whatever is still queued.
    socket->abort();
    remove(socket);
}

void web_feed::remove(QWebSocket* socket)
{
    const auto it = std::find_if(clients_.begin(), clients_.end(), [socket](const client& c) { return c.socket == socket; });
    // Not found means already removed, as by drop before the socket's disconnected signal.
    if (it == clients_.end())
        return;
    clients_.erase(it);
    // Disconnecting keeps a later disconnected signal from calling remove again; deleteLater is
    // used because this may run inside one of the socket's own signals.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
}

} // namespace kestra
