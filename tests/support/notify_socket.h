#pragma once
#include <QByteArray>
#include <QString>

namespace kestra::test {

// The service manager's end of the notification protocol: a unix datagram socket the test binds
// in its own directory and names in NOTIFY_SOCKET, as systemd does for a Type=notify service.
class notify_socket {
public:
    explicit notify_socket(const QString& path);
    ~notify_socket();
    notify_socket(const notify_socket&) = delete;
    notify_socket& operator=(const notify_socket&) = delete;

    bool ok() const { return fd_ >= 0; }
    QString path() const { return path_; }
    // The next message; empty when none came within wait_ms. Blocks the calling thread (and so
    // its event loop) while it waits.
    QByteArray receive(int wait_ms);
    // Throws away what has come so far.
    void drain();

private:
    QString path_;
    int fd_ = -1;
};

} // namespace kestra::test
