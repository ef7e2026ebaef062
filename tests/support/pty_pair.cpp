/*
 * Opens a pseudo-terminal master in non-blocking mode and records the slave's device path. Every
 * later call works on the master descriptor alone, which also reaches the slave's line settings
 * and shows whether the slave is still open.
 */
#include "support/pty_pair.h"
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kestra::test {

pty_pair::pty_pair()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0)
        return;
    // grantpt and unlockpt must succeed before the slave can be opened; on failure ok() is false
    // and slave_path() stays empty.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    slave_ = QString::fromLocal8Bit(::ptsname(master_));
}

pty_pair::~pty_pair() { close_master(); }

void pty_pair::write(const QByteArray& bytes) const
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Retries EAGAIN and EINTR in a busy loop until the slave side takes every byte; any other
        // error drops the rest without notice.
        const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (n > 0)
            done += n;
    }
}

QByteArray pty_pair::read_available() const
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        // On the non-blocking master, no data gives -1 with EAGAIN, which ends the read just as
        // end of file does.
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

speed_t pty_pair::speed() const
{
    // On the master side the terminal calls reach the slave's settings.
    termios t{};
    if (::tcgetattr(master_, &t) != 0)
        return B0;
    return ::cfgetospeed(&t);
}

void pty_pair::set_speed(speed_t speed) const
{
    termios t{};
    if (::tcgetattr(master_, &t) != 0)
        return;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(master_, TCSANOW, &t);
}

bool pty_pair::slave_held() const
{
    // The master hangs up once the last descriptor of the slave is closed.
    pollfd p{master_, 0, 0};
    // poll reports POLLHUP even with an empty events mask; a failed poll counts as not held.
    return ::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
}

void pty_pair::close_master()
{
    if (master_ >= 0)
        ::close(master_);
    // Reset after closing so a second call, such as the destructor's, never closes a reused
    // descriptor number.
    master_ = -1;
}

} // namespace kestra::test
