/*
 * Places and removes the symlink that names an Evaluator's pseudo-terminal. place_link examines
 * the path without following it. It refuses anything that is not a link, and any link whose live
 * target lies outside /dev/pts/. It then unlinks the old link and creates the new one, returning
 * an error text, or an empty string once the link is in place. remove_own_link unlinks only while
 * the link still points to the given target.
 */
#include "link_path.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra::sim {

namespace {

// The target of a symlink; empty when path is no symlink.
QByteArray link_target(const QByteArray& path)
{
    char buf[4096];
    // readlink does not NUL-terminate, so the length n bounds the bytes; an error (-1) or an empty
    // result gives an empty array.
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    return n > 0 ? QByteArray(buf, n) : QByteArray();
}

QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString kind_of(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a regular file");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a directory");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    return QStringLiteral("a special file");
}

} // namespace

QString place_link(const QString& target, const QString& link_path)
{
    const QByteArray path = QFile::encodeName(link_path);
    struct stat st {};
    // lstat examines the link itself, not what it points to; success with a non-link means
    // something else occupies the path.
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return QStringLiteral("%1 is %2, not a link this simulator made; it is left as it is")
                .arg(link_path, kind_of(st));
        const QByteArray old = link_target(path);
        struct stat target_st {};
        // stat follows the link; failure means its target is gone, and such a dangling link is
        // replaced whatever it names.
        const bool dangling = ::stat(path.constData(), &target_st) != 0;
        if (!dangling && !old.startsWith("/dev/pts/"))
            return QStringLiteral("%1 is a link to %2, not one this simulator made; it is left as it is")
                .arg(link_path, QFile::decodeName(old));
        if (::unlink(path.constData()) != 0)
            return QStringLiteral("cannot replace the link %1: %2").arg(link_path, errno_text());
    } else if (errno != ENOENT) {
        // ENOENT means nothing is at the path and creation goes ahead; any other lstat error stops
        // here.
        return QStringLiteral("cannot use %1: %2").arg(link_path, errno_text());
    }
    if (::symlink(QFile::encodeName(target).constData(), path.constData()) != 0)
        return QStringLiteral("cannot create the link %1: %2").arg(link_path, errno_text());
    return {};
}

void remove_own_link(const QString& target, const QString& link_path)
{
    const QByteArray path = QFile::encodeName(link_path);
    // A link repointed since, or replaced by a file, no longer matches the encoded target and is
    // left alone.
    if (link_target(path) == QFile::encodeName(target))
        ::unlink(path.constData());
}

} // namespace kestra::sim
