#pragma once
#include "web/http_request.h"
#include <QObject>
#include <functional>

class QTcpSocket;

namespace kestra {

// Reads one client's requests within http_limits and hands each whole request on; the socket's
// unread bytes are only looked at (peek), never copied twice, and the socket buffers no more
// than one request. Requests are answered one after the other: the next is read only when the
// answer before it is written (held answers come later from a thread), and not while more than
// pause_unsent_bytes wait to be sent, so a client that does not read its answers stops being
// read instead of filling memory. Lives as a child of its socket.
class http_connection final : public QObject {
    Q_OBJECT
public:
    struct hooks {
        std::function<qint64()> now_ms;
        // A whole request.
        std::function<void(const http_request&, QTcpSocket*)> request;
        // A whole request that asks for a WebSocket: true when the socket was taken over (the
        // connection is done with it), false when an answer was written and the socket closes.
        std::function<bool(const http_request&, QTcpSocket*)> upgrade;
    };

    http_connection(QTcpSocket* socket, hooks h);
    // The connection of a socket, null when it has none (any more).
    static http_connection* of(QTcpSocket* socket);

    // An answer that comes later: no further request is read until release.
    void hold() { ++holds_; }
    void release();

    // Ends a connection past its time: a request not whole within request_ms (408), a kept-alive
    // connection idle for keep_alive_idle_ms, unsent bytes that did not move for
    // stalled_download_ms, a closing connection whose client does not close within linger_ms.
    // The server's timer calls it every second.
    void tick();

    static constexpr qint64 linger_ms = 2000;

private:
    void read_requests();
    void refuse(int status, const QByteArray& reason);
    // linger: the client may still be sending (a refused request), see the definition.
    void close_after_answer(bool linger = false);
    void half_close();
    void drop();
    void progress(qint64 bytes);

    QTcpSocket* socket_;
    hooks hooks_;
    int holds_ = 0;
    bool closing_ = false;
    bool close_after_release_ = false;
    bool lingering_ = false;
    qint64 half_closed_at_ = 0; // 0: not yet
    // Monotonic milliseconds: since when the current request is awaited (0: idle between
    // requests), since when the connection idles, when unsent bytes last moved.
    qint64 request_since_ = 0;
    qint64 idle_since_ = 0;
    qint64 last_progress_ = 0;
};

} // namespace kestra
