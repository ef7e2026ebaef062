/*
 * Opens a loopback TCP listener on a port the kernel picks and never accepts on it; with
 * drop_attempts, three nonblocking connects fill its queue first.
 */
#include "blackhole_listener.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestra::test {

blackhole_listener::blackhole_listener(bool drop_attempts)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port stays 0 so the kernel chooses the port, read back by getsockname; any failed step
    // leaves port_ at 0.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(listener_, drop_attempts ? 0 : 64) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    // A backlog of 0 holds one connection; the ones after it wait unanswered as the station's
    // will.
    for (int i = 0; drop_attempts && i < 3; ++i) {
        // Nonblocking, so connect returns at once instead of waiting on the queue.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        fillers_.push_back(filler);
    }
}

blackhole_listener::~blackhole_listener()
{
    for (const int fd : fillers_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

} // namespace kestra::test
