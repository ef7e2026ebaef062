#pragma once
#include <QHash>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <optional>

class QTcpSocket;

namespace kestra {

// Accepts the browser view's connections within bounds: at most max_connections at once and
// per_peer from one peer (IPv6 by /64). A connection past a bound is closed at once, before any
// socket object exists for it, and so is one whose descriptor would eat into the reserve kept
// for the station's own files: descriptors at or above the soft RLIMIT_NOFILE less fd_reserve
// are never held by a client, whatever max_connections says. An accept that fails (no
// descriptors left) pauses accepting and retry_tick resumes it a second later, so the loop
// never spins on a listening socket it cannot serve.
class web_listener final : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int fd_reserve = 128;
    static constexpr int retry_ms = 1000;

    struct bounds {
        int max_connections = 64;
        int per_peer = 8;
    };

    // tls: every socket is a QSslSocket that starts the server handshake with it.
    web_listener(bounds b, std::optional<QSslConfiguration> tls, QObject* parent = nullptr);

    // Each accepted socket, a child of the listener, ready to be read (TLS: handshake started).
    std::function<void(QTcpSocket*)> on_socket;

    int connections() const { return connections_; }
    qint64 refused() const { return refused_; }
    void retry_tick();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void refuse(qintptr descriptor, const QString& why);
    void accept_failed(QAbstractSocket::SocketError error);

    bounds bounds_;
    std::optional<QSslConfiguration> tls_;
    int connections_ = 0;
    QHash<QString, int> per_peer_;
    qint64 refused_ = 0;
    QTimer retry_;
};

} // namespace kestra
