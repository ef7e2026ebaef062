#pragma once
#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

class QTcpSocket;

namespace kestra {

class chunk_pipe;

// Sends what a pipe carries to one client as an HTTP answer with chunked transfer coding. Lives
// as a child of the socket, so it ends with it; ending cancels the pipe and frees its maker.
// The connection reads no further request meanwhile. owner names whose download it is (a
// session), so a download ends with its session; on_end is called once when it goes.
class stream_sender final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 socket_high_water = 128 * 1024;

    stream_sender(QTcpSocket* socket, std::shared_ptr<chunk_pipe> pipe, QByteArray type, QByteArray name, QByteArray owner,
                  std::function<void()> on_end);
    ~stream_sender() override;

    const QByteArray& owner() const { return owner_; }
    // Ends the download at once: the client sees the connection end without the last chunk.
    void cut();
    void pump();

private:
    void end();

    QTcpSocket* socket_;
    std::shared_ptr<chunk_pipe> pipe_;
    QByteArray type_;
    QByteArray name_;
    QByteArray owner_;
    std::function<void()> on_end_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace kestra
