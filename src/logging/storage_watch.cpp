#include "logging/storage_watch.h"
#include "platform/clock.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <algorithm>
#include <vector>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kestra {

namespace {
// A log directory is made when its system first logs: until then its space is that of the
// nearest directory above it that exists, where it will be made.
std::optional<storage_watch::free_space> probe_file_system(const QString& directory)
{
    QDir existing(directory);
    while (!existing.exists() && !existing.isRoot())
        existing.setPath(QFileInfo(existing.path()).path());
    // Asked of the file system itself: the mount table (what QStorageInfo reads) does not name
    // the station's directories inside a chroot or a container.
    const QByteArray path = QFile::encodeName(existing.absolutePath());
    struct stat where {};
    struct statvfs space {};
    if (::stat(path.constData(), &where) != 0 || ::statvfs(path.constData(), &space) != 0)
        return std::nullopt;
    return storage_watch::free_space{QString::number(static_cast<qulonglong>(where.st_dev)),
                                     static_cast<qint64>(space.f_bavail) * static_cast<qint64>(space.f_frsize)};
}

constexpr qint64 bytes_per_mb = 1024 * 1024;
} // namespace

storage_watch::storage_watch(const clock& clk, space_probe probe)
    : clock_(clk), probe_(probe ? std::move(probe) : space_probe(&probe_file_system))
{
}

QStringList storage_watch::tick(const QStringList& directories, qint64 min_free_mb)
{
    if (min_free_mb <= 0)
        return {};
    const qint64 now_ms = clock_.monotonic_ms();
    const auto warned_lately = [&](const QString& volume) {
        const auto last = last_warning_ms_.find(volume);
        return last != last_warning_ms_.end() && now_ms - last->second < warning_interval_s * 1000;
    };

    struct low_volume {
        QString volume;
        qint64 bytes_free;
        QStringList directories;
    };
    std::vector<low_volume> low;
    for (const QString& directory : directories) {
        const std::optional<free_space> space = probe_(directory);
        if (!space || space->bytes_free >= min_free_mb * bytes_per_mb || warned_lately(space->volume))
            continue;
        auto same = std::find_if(low.begin(), low.end(), [&](const low_volume& v) { return v.volume == space->volume; });
        if (same == low.end())
            low.push_back({space->volume, space->bytes_free, {directory}});
        else if (!same->directories.contains(directory))
            same->directories << directory;
    }
    QStringList warnings;
    for (const low_volume& v : low) {
        last_warning_ms_[v.volume] = now_ms;
        warnings << QStringLiteral("Low disk space: ") + QString::number(v.bytes_free / bytes_per_mb)
                        + QStringLiteral(" MB free for ") + v.directories.join(QStringLiteral(", "))
                        + QStringLiteral(" (warning below ") + QString::number(min_free_mb)
                        + QStringLiteral(" MB, [Storage] min_free_mb)");
    }
    return warnings;
}

} // namespace kestra
