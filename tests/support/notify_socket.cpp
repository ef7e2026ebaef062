/*
 * Binds a unix datagram socket at a file path and reads single datagrams with poll, so each
 * receive gives one whole notification or nothing.
 */
#include "support/notify_socket.h"
#include <QFile>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestra::test {

notify_socket::notify_socket(const QString& path) : path_(path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path plus its terminating zero must fit sun_path; otherwise no socket is made and ok()
    // stays false.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

notify_socket::~notify_socket()
{
    // The file is unlinked only when binding succeeded, so a failed object never removes a file it
    // did not create.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

QByteArray notify_socket::receive(int wait_ms)
{
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, wait_ms) != 1)
        return {};
    char bytes[4096];
    const ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
    // Datagrams over 4096 bytes are cut off; a zero-length one reads as empty, which also ends
    // drain.
    return n > 0 ? QByteArray(bytes, n) : QByteArray();
}

void notify_socket::drain()
{
    while (!receive(0).isEmpty()) {
    }
}

} // namespace kestra::test
