#include "platform/free_space.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>

namespace kestra {

// Asks statvfs for the free space an unprivileged writer may use on the file system that holds a
// path.
std::optional<qint64> free_bytes(const QString& path)
{
    QDir existing(path);
    // Climbs one parent at a time until a directory exists or the root is reached.
    while (!existing.exists() && !existing.isRoot())
        existing.setPath(QFileInfo(existing.path()).path());
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(existing.absolutePath()).constData(), &space) != 0)
        return std::nullopt;
    return static_cast<qint64>(space.f_bavail) * static_cast<qint64>(space.f_frsize);
}

} // namespace kestra
