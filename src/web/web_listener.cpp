/*
 * Admits or refuses each connection the listening socket accepts, before Qt wraps the descriptor
 * in a socket object. incomingConnection reads the peer, then checks the descriptor ceiling, the
 * total bound and the per-peer bound in that order. A refused descriptor is closed raw, after a
 * best-effort 503 on plain HTTP. An admitted one becomes a QTcpSocket or QSslSocket child of the
 * listener, counted in connections_ and per_peer_ until that object is destroyed. An accept error
 * pauses accepting until the single-shot retry_ timer resumes it.
 */
#include "web/web_listener.h"
#include "platform/trace.h"
#include "web/peer_key.h"
#include <QSslSocket>
#include <limits>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestra {

namespace {

std::optional<QHostAddress> peer_of(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return std::nullopt;
    return QHostAddress(reinterpret_cast<const sockaddr*>(&storage));
}

qintptr descriptor_ceiling()
{
    // With a soft limit of 1024 the ceiling is 1024 - 128 = 896, so descriptor 896 and above are
    // refused; a failed getrlimit or an unlimited soft limit sets no ceiling at all.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qintptr>::max();
    return static_cast<qintptr>(limit.rlim_cur) - web_listener::fd_reserve;
}

// Said once for the first of a run and then for every thousandth, so a flood does not flood the trace.
bool worth_saying(qint64 count) { return count == 1 || count % 1000 == 0; }

} // namespace

web_listener::web_listener(bounds b, std::optional<QSslConfiguration> tls, QObject* parent)
    : QTcpServer(parent), bounds_(b), tls_(std::move(tls))
{
    retry_.setSingleShot(true);
    retry_.setInterval(retry_ms);
    connect(&retry_, &QTimer::timeout, this, &web_listener::retry_tick);
    connect(this, &QTcpServer::acceptError, this, &web_listener::accept_failed);
}

void web_listener::retry_tick() { resumeAccepting(); }

void web_listener::accept_failed(QAbstractSocket::SocketError)
{
    // Qt pauses accepting on such an error; without a resume the view would stay deaf for good.
    trace_line(QStringLiteral("Web: cannot accept a connection (%1); trying again in a second").arg(errorString()));
    // pauseAccepting stops Qt watching the listening socket, so the event loop does not keep
    // waking for connections it cannot take until retry_tick runs.
    pauseAccepting();
    retry_.start();
}

void web_listener::refuse(qintptr descriptor, const QString& why)
{
    if (worth_saying(++refused_))
        trace_line(QStringLiteral("Web: connection refused, %1 (%2 refused so far)").arg(why).arg(refused_));
    if (!tls_) {
        // sizeof busy - 1 leaves out the terminating NUL; MSG_DONTWAIT keeps the send from
        // blocking the event loop, and MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 5\r\nConnection: close\r\n\r\n";
        // Best effort: a full socket buffer just means the client sees the close alone.
        [[maybe_unused]] const auto sent = ::send(static_cast<int>(descriptor), busy, sizeof busy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    ::close(static_cast<int>(descriptor));
}

void web_listener::incomingConnection(qintptr descriptor)
{
    const std::optional<QHostAddress> peer = peer_of(descriptor);
    if (!peer) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    const QString key = peer_key(*peer);
    if (descriptor >= descriptor_ceiling())
        return refuse(descriptor, QStringLiteral("the descriptors left are kept for the station's files"));
    if (connections_ >= bounds_.max_connections)
        return refuse(descriptor, QStringLiteral("%1 connections open").arg(connections_));
    // QHash::value gives 0 for a peer with no open connection, so a peer's first connection passes
    // whenever per_peer is positive.
    if (per_peer_.value(key) >= bounds_.per_peer)
        return refuse(descriptor, QStringLiteral("%1 connections open from %2").arg(per_peer_.value(key)).arg(key));

    QTcpSocket* socket = nullptr;
    if (tls_) {
        auto* ssl = new QSslSocket(this);
        ssl->setSslConfiguration(*tls_);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    ++connections_;
    ++per_peer_[key];
    // The destroyed handler undoes both counts; dropping the entry at zero keeps per_peer_ down to
    // peers that still have a connection open.
    connect(socket, &QObject::destroyed, this, [this, key] {
        --connections_;
        if (--per_peer_[key] <= 0)
            per_peer_.remove(key);
    });
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        ssl->startServerEncryption();
    if (on_socket)
        on_socket(socket);
}

} // namespace kestra
