#include "platform/file_replace.h"
#include "platform/file_append.h"
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra {

namespace {

replace_outcome failed(const char* step, int error)
{
    return {false, QString::fromLatin1(step) + QStringLiteral(": ") + system_error_text(error)};
}

// A rename is durable only once the folder that holds the name is synced.
void sync_folder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

replace_outcome replace_file(const QString& path, const QByteArray& contents, std::optional<mode_t> mode)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    mode_t new_mode = 0644;
    struct stat old {};
    if (mode)
        new_mode = *mode;
    else if (::stat(target.constData(), &old) == 0)
        new_mode = old.st_mode & 07777;

    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed("create", errno);
    auto give_up = [&](const char* step, int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(step, error);
    };
    if (::fchmod(fd, new_mode) != 0)
        return give_up("chmod", errno);
    const append_result written = append_all(fd, contents);
    if (!written.complete())
        return give_up("write", written.error);
    if (::fsync(fd) != 0)
        return give_up("sync", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed("close", error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed("rename", error);
    }
    sync_folder(folder);
    return {true, {}};
}

} // namespace kestra
