#include "platform/file_append.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestra {

append_result append_all(int fd, const QByteArray& bytes)
{
    append_result result;
    while (result.written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + result.written, static_cast<size_t>(bytes.size() - result.written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes with no errno would loop for ever; name it as the disk it usually is.
            result.error = n < 0 ? errno : ENOSPC;
            return result;
        }
        result.written += n;
    }
    return result;
}

QString system_error_text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace kestra
