#include "platform/file_append.h"
#include <QFile>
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

bool ends_mid_line(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1))
        return false;
    char last = 0;
    return file.getChar(&last) && last != '\n';
}

QString system_error_text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace kestra
