/*
 * Runs a data sync of each listed file on the background worker, one round at a time, and syncs a
 * file's folder the first time that file is seen.
 */
#include "platform/file_syncer.h"
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace kestra {

namespace {

void sync_path(const QString& path, int open_flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), open_flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

} // namespace

bool file_syncer::sync(const QStringList& paths)
{
    // exchange returns the old flag, so a call made while a round runs is refused and nothing is
    // queued.
    if (paths.isEmpty() || running_.exchange(true))
        return false;
    worker_.post([this, paths] {
        sync_now(paths);
        ++rounds_;
        running_ = false;
    });
    return true;
}

void file_syncer::sync_now(const QStringList& paths)
{
    for (const QString& path : paths) {
        sync_path(path, O_RDONLY);
        if (known_.insert(path).second)
            sync_path(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    }
}

} // namespace kestra
