/*
 * Drives one client socket: read_requests peeks the buffered bytes and lets scan_request judge
 * them, and only for a complete request does it skip those bytes and call a hook. hold and release
 * stop and restart that loop, and bytesWritten restarts it once unsent bytes fall to
 * pause_unsent_bytes. close_after_answer disconnects, or with linger ends only the sending side
 * and discards input; drop aborts at once. tick, called from outside, measures the three
 * timestamps against http_limits and linger_ms.
 */
#include "web/http_connection.h"
#include "platform/trace.h"
#include "web/http_answer.h"
#include <QSslSocket>
#include <sys/socket.h>

namespace kestra {

http_connection::http_connection(QTcpSocket* socket, hooks h) : QObject(socket), socket_(socket), hooks_(std::move(h))
{
    const qint64 now = hooks_.now_ms();
    // The time to the first request counts from the connection (and its TLS handshake).
    request_since_ = now;
    last_progress_ = now;
    socket_->setReadBufferSize(http_limits::read_buffer_bytes);
    connect(socket_, &QTcpSocket::readyRead, this, &http_connection::read_requests);
    connect(socket_, &QTcpSocket::bytesWritten, this, &http_connection::progress);
    // As the socket's child, this object goes when the socket deletes itself.
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
}

http_connection* http_connection::of(QTcpSocket* socket) { return socket ? socket->findChild<http_connection*>(QString(), Qt::FindDirectChildrenOnly) : nullptr; }

void http_connection::release()
{
    if (holds_ > 0 && --holds_ == 0) {
        idle_since_ = hooks_.now_ms();
        // Reading resumes through a queued call, outside the caller of release.
        if (close_after_release_)
            close_after_answer();
        else
            QMetaObject::invokeMethod(this, &http_connection::read_requests, Qt::QueuedConnection);
    }
}

void http_connection::progress(qint64)
{
    last_progress_ = hooks_.now_ms();
    // A lingering close ends the sending side only once the answer has left the buffer.
    if (lingering_ && half_closed_at_ == 0 && socket_->bytesToWrite() == 0)
        half_close();
    if (socket_->bytesToWrite() <= http_limits::pause_unsent_bytes)
        read_requests();
}

void http_connection::read_requests()
{
    if (lingering_)
        socket_->skip(socket_->bytesAvailable());
    while (!closing_ && holds_ == 0) {
        // Above drop_unsent_bytes the client is cut off; between pause and drop, reading only
        // waits until progress calls again.
        if (socket_->bytesToWrite() > http_limits::drop_unsent_bytes) {
            trace_line(QStringLiteral("Web: client %1 dropped, %2 bytes unsent").arg(socket_->peerAddress().toString()).arg(socket_->bytesToWrite()));
            drop();
            return;
        }
        if (socket_->bytesToWrite() > http_limits::pause_unsent_bytes)
            return;
        const QByteArray bytes = socket_->peek(http_limits::read_buffer_bytes);
        if (bytes.isEmpty())
            return;
        const qint64 now = hooks_.now_ms();
        // The request timer starts at the first byte after an idle spell.
        if (request_since_ == 0)
            request_since_ = now;
        const request_scan scan = scan_request(bytes);
        if (scan.result == request_scan::outcome::incomplete)
            return;
        if (scan.result == request_scan::outcome::refused) {
            refuse(scan.status, scan.reason);
            return;
        }
        const http_request& request = scan.request;
        if (!request.value("upgrade").isEmpty()) {
            if (!header_has_token(request.value("connection"), "upgrade")) {
                refuse(400, "an upgrade needs Connection: Upgrade");
                return;
            }
            // The WebSocket side reads the handshake from the socket itself: nothing was taken.
            closing_ = true;
            if (hooks_.upgrade(request, socket_)) {
                // Only this object's connections are cut, so the socket's new owner alone reads
                // it.
                disconnect(socket_, nullptr, this, nullptr);
                deleteLater();
            } else {
                close_after_answer();
            }
            return;
        }
        // Bytes are consumed only here; an incomplete or refused scan leaves them buffered.
        socket_->skip(scan.size);
        request_since_ = 0;
        idle_since_ = now;
        const bool closes = request.closes();
        hooks_.request(request, socket_);
        if (closes) {
            // While an answer is held, release does the closing instead of reading on.
            if (holds_ > 0)
                close_after_release_ = true;
            else
                close_after_answer();
            return;
        }
    }
}

void http_connection::refuse(int status, const QByteArray& reason)
{
    trace_line(QStringLiteral("Web: request from %1 refused (%2 %3)").arg(socket_->peerAddress().toString()).arg(status).arg(QString::fromLatin1(reason)));
    write_answer(socket_, status, "text/plain; charset=utf-8", reason + '\n', {{"Connection", "close"}});
    close_after_answer(true);
}

void http_connection::close_after_answer(bool linger)
{
    closing_ = true;
    // What was answered still goes out; tick cuts a client that never takes it.
    last_progress_ = hooks_.now_ms();
    // A TLS socket always closes fully, never through the lingering half-close.
    if (!linger || qobject_cast<QSslSocket*>(socket_)) {
        socket_->disconnectFromHost();
        return;
    }
    // A client still sending (a body refused unread) would get a reset, which can wipe the
    // answer from its buffers before it reads it: end the sending side only, throw away what
    // still comes, and close when the client does.
    lingering_ = true;
    socket_->skip(socket_->bytesAvailable());
    if (socket_->bytesToWrite() == 0)
        half_close();
}

void http_connection::half_close()
{
    half_closed_at_ = hooks_.now_ms();
    ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
}

void http_connection::drop()
{
    closing_ = true;
    // An aborted socket does not always say it disconnected: it goes now, and this with it.
    socket_->abort();
    socket_->deleteLater();
}

void http_connection::tick()
{
    const qint64 now = hooks_.now_ms();
    // close_after_answer resets last_progress_, so a closing answer still gets the full 30 s to
    // start moving.
    if (socket_->bytesToWrite() > 0 && now - last_progress_ >= http_limits::stalled_download_ms) {
        trace_line(QStringLiteral("Web: client %1 took nothing for %2 s, closed").arg(socket_->peerAddress().toString()).arg(http_limits::stalled_download_ms / 1000));
        drop();
        return;
    }
    if (half_closed_at_ != 0 && now - half_closed_at_ >= linger_ms) {
        drop();
        return;
    }
    // The request and idle timeouts skip a closing connection and one waiting on a held answer.
    if (closing_ || holds_ > 0)
        return;
    if (request_since_ != 0 && now - request_since_ >= http_limits::request_ms) {
        // Bytes waiting mean a partial request, which is answered with 408; no bytes mean nothing
        // has come since the connection opened.
        if (socket_->bytesAvailable() > 0)
            refuse(408, "request not complete in time");
        else
            close_after_answer();
        return;
    }
    // Example: idle since 10 000 ms, a tick at 70 000 ms reaches the 60 s limit and closes.
    if (request_since_ == 0 && now - idle_since_ >= http_limits::keep_alive_idle_ms)
        close_after_answer();
}

} // namespace kestra
