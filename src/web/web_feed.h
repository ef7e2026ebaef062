#pragma once
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace kestra {

class web_source;

// The WebSocket feed of the browser view: server to client only. Every change is serialised once
// for all clients and coalesced by one timer for all clients: panel and trend changes to at most
// two messages a second per system, the bars and polar curves (a few kB each, several a second
// from a busy Evaluator) to one of each per evaluation_interval_ms. A client whose unsent bytes
// pass max_backlog_bytes is dropped, so a slow client costs the station nothing but its socket.
class web_feed : public QObject {
    Q_OBJECT
public:
    static constexpr int systems = 6;
    static constexpr qint64 min_interval_ms = 500;
    static constexpr qint64 evaluation_interval_ms = 5000;
    static constexpr qint64 max_backlog_bytes = 1024 * 1024;
    static constexpr int status_lines_kept = 100;
    static constexpr int trace_count = 6;
    using trace_values = std::array<std::optional<double>, trace_count>;

    // now_ms: monotonic milliseconds (tests step them).
    web_feed(const web_source& source, std::function<qint64()> now_ms, QObject* parent = nullptr);
    ~web_feed() override;

    // A client whose session was checked: it gets hello, every panel as last sent, the alarm list,
    // then the changes. session identifies it for close_session (empty for loopback).
    void add_client(std::unique_ptr<QWebSocket> socket, const QByteArray& session);
    // Closes the sockets of sessions for which alive() says no.
    void close_sessions(const std::function<bool(const QByteArray& session)>& alive);
    int client_count() const { return static_cast<int>(clients_.size()); }
    // The sessions of the open clients (loopback ones have none).
    QList<QByteArray> sessions() const;
    qint64 dropped_clients() const { return dropped_; }

    // What changed in the station (slot 0..5).
    void panel_changed(int slot);
    void trend_sample(int slot, qint64 utc_ms, const trace_values& values);
    void status_line(const QString& line);
    void alarms_changed();
    void bars_changed(int slot);
    void polar_changed(int slot);

    // The last status lines, oldest first.
    QStringList status_lines() const { return QStringList(status_.begin(), status_.end()); }

    // The coalescing timer's tick: sends what is due, arms itself for what is not.
    void flush_tick();
    bool flush_pending() const { return timer_.isActive(); }
    // Bytes of every message serialised (once, whatever the number of clients).
    qint64 serialised_bytes() const { return serialised_bytes_; }

signals:
    void client_dropped(const QString& why);

private:
    // The alarm list with the engineer call, as every client gets it.
    QJsonObject alarms_message() const;
    struct client {
        QWebSocket* socket = nullptr;
        QByteArray session;
    };
    struct trend_pending {
        bool any = false;
        qint64 t = 0;
        trace_values last{};
        trace_values low{};
        trace_values high{};
    };
    void broadcast(const QJsonObject& message);
    void send(QWebSocket& socket, const QString& text);
    void drop(QWebSocket* socket, const QString& why);
    void remove(QWebSocket* socket);
    void schedule();
    enum lane { live_lane, evaluation_lane };
    static constexpr std::array<qint64, 2> lane_interval_ms{min_interval_ms, evaluation_interval_ms};
    bool pending(int slot, lane l) const;
    qint64 wait_ms(int slot, lane l, qint64 now) const;
    void evaluation_changed(int slot, std::array<bool, systems>& dirty);
    void send_panel(int slot);
    void send_trend(int slot);
    void send_evaluation(int slot, const QString& type);

    const web_source& source_;
    std::function<qint64()> now_ms_;
    std::vector<client> clients_;
    std::deque<QString> status_;
    std::array<QJsonObject, systems> last_panel_{};
    std::array<bool, systems> panel_dirty_{};
    std::array<trend_pending, systems> trend_{};
    std::array<bool, systems> bars_dirty_{};
    std::array<bool, systems> polar_dirty_{};
    std::array<std::array<std::optional<qint64>, 2>, systems> last_send_{};
    QTimer timer_;
    qint64 dropped_ = 0;
    qint64 serialised_bytes_ = 0;
};

// The JSON of a panel's fields that differ from before (all of them when before is empty).
QJsonObject changed_fields(const QJsonObject& before, const QJsonObject& now);
// The trace values as the trend messages carry them: tsig, speed, talm, tmv, teff_dc, teff_ac; a
// missing value is left out.
QJsonObject trace_object(const web_feed::trace_values& values);

} // namespace kestra
