/*
 * Mounts a size-limited tmpfs with mode 0700 over the temporary folder and detaches it on
 * destruction. fill grows a filler file inside it until the file system refuses writes with
 * ENOSPC.
 */
#include "support/full_tmpfs.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kestra::test {

full_tmpfs::full_tmpfs(qint64 size_bytes)
{
    const QByteArray options = "size=" + QByteArray::number(size_bytes) + ",mode=0700";
    // Mounting needs the right to mount; on failure the errno text goes into reason_ for a skip.
    if (::mount("kestra-test", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) == 0)
        mounted_ = true;
    else
        reason_ = QStringLiteral("cannot mount a tmpfs here (") + QString::fromLocal8Bit(std::strerror(errno))
                  + QStringLiteral("): the test needs the right to mount");
}

full_tmpfs::~full_tmpfs()
{
    // MNT_DETACH unmounts lazily, so descriptors still open on the tmpfs do not block it.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

bool full_tmpfs::fill()
{
    const int fd = ::open(QFile::encodeName(file(QStringLiteral(".filler"))).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A filler that cannot even be created because the file system is already full still counts as
    // filled.
    if (fd < 0)
        return errno == ENOSPC;
    const QByteArray block(4096, 'x');
    bool full = false;
    while (!full) {
        const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        // EINTR retries the write; ENOSPC ends the loop as full; any other error ends it with
        // false.
        if (n < 0 && errno != EINTR)
            full = errno == ENOSPC;
        if (n < 0 && errno != EINTR && !full)
            break;
        // A short write is the last page; the next one is refused.
    }
    ::close(fd);
    return full;
}

} // namespace kestra::test
