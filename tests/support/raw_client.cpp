/*
 * Gives tests a TCP client on a plain socket that connects blocking and only then turns
 * non-blocking, so send_some and the reads never wait. Incoming bytes build up in received_
 * through pull(), which received() and closed() both call; closed_unread() only peeks and leaves
 * data in the kernel buffer. Two free helpers parse an HTTP status line and read this process's
 * resident memory.
 */
#include "support/raw_client.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestra::test {

raw_client::raw_client(quint16 port, const QHostAddress& address, int receive_buffer)
{
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
        return;
    // Set before connect so the buffer size already applies to the window offered in the
    // handshake.
    if (receive_buffer > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_storage to{};
    socklen_t size = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&to);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        memcpy(&a->sin6_addr, &ip, 16);
        size = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&to);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        // toIPv4Address returns host byte order, hence htonl.
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof *a;
    }
    // Blocking connect: on loopback the kernel completes it without the station's loop.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), size) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

raw_client::~raw_client()
{
    if (fd_ >= 0)
        ::close(fd_);
}

qint64 raw_client::send_some(const QByteArray& bytes)
{
    if (fd_ < 0)
        return -1;
    const ssize_t n = ::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    if (n >= 0)
        return n;
    // A full send buffer gives 0 so the caller can retry; MSG_NOSIGNAL turns a closed peer into
    // EPIPE and -1 instead of SIGPIPE.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

void raw_client::pull()
{
    char buffer[65536];
    while (fd_ >= 0 && !closed_) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0)
            received_.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closed_ = true;
        else
            return;
    }
}

const QByteArray& raw_client::received()
{
    pull();
    return received_;
}

bool raw_client::closed()
{
    pull();
    return closed_ || fd_ < 0;
}

bool raw_client::closed_unread()
{
    if (closed_ || fd_ < 0)
        return true;
    char c = 0;
    // MSG_PEEK looks at one byte without consuming it, so a connection with unread data still
    // counts as open and the data stays.
    const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK);
    closed_ = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    return closed_;
}

int first_status(const QByteArray& bytes)
{
    if (!bytes.startsWith("HTTP/1.1 "))
        return 0;
    // Example: "HTTP/1.1 404 Not Found" gives mid(9, 3) = "404", so 404; anything not a number
    // there gives 0.
    return bytes.mid(9, 3).toInt();
}

qint64 resident_bytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second statm field is resident pages, e.g. 2500 pages at 4096 bytes give 10240000; a
    // missing field gives 0.
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace kestra::test
