/*
 * Turns a chunk pipe into an HTTP download. pump runs when the socket drains and, queued, whenever
 * the pipe has news. It writes the head once the pipe begins, then each chunk in chunked coding,
 * then the closing chunk. end marks the sender done, lets the connection read again and deletes
 * it; the destructor then cancels the pipe and calls on_end.
 */
#include "web/stream_sender.h"
#include "platform/trace.h"
#include "web/chunk_pipe.h"
#include "web/http_answer.h"
#include "web/http_connection.h"
#include <QTcpSocket>

namespace kestra {

stream_sender::stream_sender(QTcpSocket* socket, std::shared_ptr<chunk_pipe> pipe, QByteArray type, QByteArray name, QByteArray owner,
                             std::function<void()> on_end)
    : QObject(socket), socket_(socket), pipe_(std::move(pipe)), type_(std::move(type)), name_(std::move(name)), owner_(std::move(owner)),
      on_end_(std::move(on_end))
{
    // hold keeps the connection from reading a next request while the download runs.
    if (http_connection* c = http_connection::of(socket_))
        c->hold();
    connect(socket, &QTcpSocket::bytesWritten, this, &stream_sender::pump);
    // Queued, so pump runs later on the sender's own event loop and never inside the code that
    // notifies the pipe.
    pipe_->set_notify([this] { QMetaObject::invokeMethod(this, &stream_sender::pump, Qt::QueuedConnection); });
}

stream_sender::~stream_sender()
{
    pipe_->cancel();
    if (on_end_)
        on_end_();
}

void stream_sender::cut()
{
    if (done_)
        return;
    // abort drops unsent data at once; this sender is a child of the socket and goes with it.
    socket_->abort();
    socket_->deleteLater();
    end();
}

void stream_sender::pump()
{
    // Back-pressure: with more than 128 KiB unsent, wait for the next bytesWritten.
    if (done_ || socket_->bytesToWrite() > socket_high_water)
        return;
    std::deque<QByteArray> chunks;
    const chunk_pipe::state s = pipe_->take(chunks);
    // Until the pipe has begun, no head can be chosen.
    if (!s.begun)
        return;
    if (!started_) {
        started_ = true;
        // A pipe that begins without found answers 404, and any chunks it carried are ignored.
        if (!s.found) {
            write_answer(socket_, 404, "text/plain; charset=utf-8", "not found\n");
            end();
            return;
        }
        socket_->write(answer_head(socket_, 200, type_,
                                   {{"Content-Disposition", "attachment; filename=\"" + name_ + '"'}, {"Transfer-Encoding", "chunked"}})
                       + "\r\n");
        // For HEAD only the head goes out.
        if (head_only(socket_)) {
            end();
            return;
        }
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

void stream_sender::end()
{
    // done_ stops any pump still queued from writing.
    done_ = true;
    if (http_connection* c = http_connection::of(socket_))
        c->release();
    deleteLater();
}

} // namespace kestra
