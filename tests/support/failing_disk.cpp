#include "support/failing_disk.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kestra::test {

namespace {

// The ext4 shutdown request (linux/ext4.h is no user header): stop the file system without
// flushing its journal, as a medium that vanishes does.
constexpr unsigned long ext4_shutdown = _IOR('X', 125, __u32);
constexpr __u32 shutdown_without_log_flush = 2;

bool run(const QString& program, const QStringList& arguments, QString& why)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString();
        return false;
    }
    return true;
}

} // namespace

failing_disk::failing_disk(int size_mb)
{
    image_ = work_.filePath(QStringLiteral("disk.img"));
    mount_point_ = work_.filePath(QStringLiteral("mnt"));
    QDir(work_.path()).mkdir(QStringLiteral("mnt"));
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("a loop-mounted file system needs root");
        return;
    }
    QFile image(image_);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(size_mb) * 1024 * 1024)) {
        reason_ = QStringLiteral("cannot make the image: ") + image.errorString();
        return;
    }
    image.close();
    if (!run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image_}, reason_))
        return;
    mounted_ = mount();
}

failing_disk::~failing_disk()
{
    if (mounted_)
        unmount();
}

bool failing_disk::mount()
{
    return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image_, mount_point_}, reason_);
}

bool failing_disk::unmount()
{
    // Lazy: the writer may still hold a descriptor of the dead file system.
    QString why;
    return run(QStringLiteral("umount"), {QStringLiteral("-l"), mount_point_}, why);
}

bool failing_disk::shut_down()
{
    const int fd = ::open(QFile::encodeName(mount_point_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    __u32 flags = shutdown_without_log_flush;
    const bool ok = ::ioctl(fd, ext4_shutdown, &flags) == 0;
    ::close(fd);
    return ok;
}

bool failing_disk::bring_back()
{
    // The medium plugged in again is a device of its own: the dead file system stays with the
    // descriptors still open on it, and a copy of its image is mounted in its place.
    if (!unmount())
        return false;
    const QString copy = work_.filePath(QStringLiteral("disk-%1.img").arg(++generation_));
    if (!QFile::copy(image_, copy))
        return false;
    image_ = copy;
    return mounted_ = mount();
}

} // namespace kestra::test
