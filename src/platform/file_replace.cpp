/*
 * Replaces a file by writing a temporary file, syncing it and renaming it over the target, both as
 * a QIODevice and as a one-call helper. begin() must come before any write and before commit().
 * Each failing step records only the first error in outcome_, and any failure, or destruction
 * before a successful commit, goes through discard(), which closes the descriptor and unlinks the
 * temporary file.
 */
#include "platform/file_replace.h"
#include "platform/file_append.h"
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra {

namespace {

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

file_replacement::file_replacement(QString path, std::optional<mode_t> mode) : path_(std::move(path)), mode_(mode)
{
    outcome_.ok = true;
}

file_replacement::~file_replacement() { discard(); }

// Keeps the first failure, so a later close or rename error never hides the write that caused it.
void file_replacement::fail(const char* step, int error)
{
    if (!outcome_.ok)
        return;
    outcome_ = {false, QString::fromLatin1(step) + QStringLiteral(": ") + system_error_text(error)};
}

void file_replacement::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Only set while the temporary file exists, so after a successful rename the committed file is
    // never unlinked.
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    temporary_.clear();
    if (isOpen())
        QIODevice::close();
}

bool file_replacement::begin()
{
    const QByteArray target = QFile::encodeName(path_);
    mode_t new_mode = 0644;
    struct stat old {};
    // Mode order: the given mode, else the old file's permission bits, else 0644 when stat fails,
    // as for a file not there yet.
    if (mode_)
        new_mode = *mode_;
    else if (::stat(target.constData(), &old) == 0)
        new_mode = old.st_mode & 07777;

    temporary_ = target + ".XXXXXX";
    // mkostemp replaces the six X in place, so temporary_ then holds the real name that discard()
    // unlinks.
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("create", errno);
        temporary_.clear();
        return false;
    }
    if (::fchmod(fd_, new_mode) != 0) {
        fail("chmod", errno);
        discard();
        return false;
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

qint64 file_replacement::writeData(const char* data, qint64 length)
{
    // After a first failure every further write fails too, so QIODevice callers see an error.
    if (fd_ < 0 || !outcome_.ok)
        return -1;
    const append_result written = append_all(fd_, QByteArray::fromRawData(data, length));
    if (!written.complete()) {
        fail("write", written.error);
        return -1;
    }
    return length;
}

replace_outcome file_replacement::commit()
{
    if (fd_ < 0 || !outcome_.ok) {
        if (outcome_.ok)
            outcome_ = {false, QStringLiteral("create: not begun")};
        discard();
        return outcome_;
    }
    if (::fsync(fd_) != 0) {
        fail("sync", errno);
        discard();
        return outcome_;
    }
    // fd_ is cleared before the close, so a failing close is not followed by a second close in
    // discard().
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail("close", errno);
        discard();
        return outcome_;
    }
    if (::rename(temporary_.constData(), QFile::encodeName(path_).constData()) != 0) {
        fail("rename", errno);
        discard();
        return outcome_;
    }
    temporary_.clear();
    QIODevice::close();
    sync_folder(QFile::encodeName(QFileInfo(path_).absolutePath()));
    return outcome_;
}

replace_outcome replace_file(const QString& path, const QByteArray& contents, std::optional<mode_t> mode)
{
    file_replacement file(path, mode);
    if (!file.begin())
        return file.outcome();
    // The result of the write is not checked here: a failed write is held in the outcome, and
    // commit() returns it.
    file.write(contents);
    return file.commit();
}

} // namespace kestra
