/*
 * Reads, writes and locks the users file, a text file of one seven-field line per account plus a
 * web_sessions_ended counter. load_users_file opens it without following a link and refuses it
 * unless it is a regular file of at most 1 MiB, owned by the effective user, with no group or
 * other permissions; parse_users then drops bad lines into problems. save_users_file asks
 * replace_file for mode 0600, and users_file_lock serialises changes through a separate .lock
 * file.
 */
#include "access/users_file.h"
#include "config/password.h"
#include "platform/file_replace.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra {

namespace {

constexpr qint64 max_file_bytes = 1024 * 1024;
const QByteArray sessions_key = "web_sessions_ended=";

QByteArray flag(bool on) { return on ? "1" : "0"; }

std::optional<bool> flag_from(const QByteArray& text)
{
    // Only the exact texts 0 and 1 are flags; anything else makes the line unusable.
    if (text == "0")
        return false;
    if (text == "1")
        return true;
    return std::nullopt;
}

// A time never written (an account made by hand) is "-", so every line keeps its seven fields.
QByteArray time_field(const QString& t) { return t.isEmpty() ? QByteArray("-") : t.toLatin1(); }
QString time_from(const QByteArray& f) { return f == "-" ? QString() : QString::fromLatin1(f); }

QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QByteArray format_users(const users_table& table)
{
    QByteArray out = "# Kestra Data Logger users: name role hash disabled must-change created changed\n";
    out += sessions_key + QByteArray::number(table.web_sessions_ended) + '\n';
    for (const user_account& u : table.users)
        out += u.name.toUtf8() + ' ' + role_name(u.role).toLatin1() + ' ' + u.hash.toLatin1() + ' ' + flag(u.disabled) + ' '
               + flag(u.must_change) + ' ' + time_field(u.created) + ' ' + time_field(u.changed) + '\n';
    return out;
}

users_table parse_users(const QByteArray& text, QStringList& problems)
{
    users_table table;
    int number = 0;
    // Line numbers count every line from 1, blank and comment lines included, so they match a text
    // editor.
    for (const QByteArray& raw : text.split('\n')) {
        ++number;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith(sessions_key)) {
            bool ok = false;
            // A bad counter is reported and leaves the count at 0 or at an earlier valid line's
            // value.
            const quint64 n = line.mid(sessions_key.size()).toULongLong(&ok);
            if (ok)
                table.web_sessions_ended = n;
            else
                problems << QStringLiteral("users file line %1: web_sessions_ended is no number; ignored").arg(number);
            continue;
        }
        // simplified collapses runs of spaces and tabs, so only the number of fields matters;
        // anything but exactly seven is rejected.
        const QList<QByteArray> f = line.simplified().split(' ');
        const QString name = f.isEmpty() ? QString() : QString::fromUtf8(f[0]);
        const auto r = f.size() == 7 ? role_from_name(QString::fromLatin1(f[1])) : std::nullopt;
        const auto disabled = f.size() == 7 ? flag_from(f[3]) : std::nullopt;
        const auto must_change = f.size() == 7 ? flag_from(f[4]) : std::nullopt;
        const QString hash = f.size() == 7 ? QString::fromLatin1(f[2]) : QString();
        // A repeated name is rejected, so the first line for a name wins; the message shows the
        // name only when it is valid, never the hash.
        if (!valid_user_name(name) || !r || !disabled || !must_change || !is_password_hash(hash) || table.find(name)) {
            problems << QStringLiteral("users file line %1 (%2) is no user this station can use; ignored")
                            .arg(number)
                            .arg(valid_user_name(name) ? name : QStringLiteral("no valid name"));
            continue;
        }
        table.users.push_back({name, *r, hash, *disabled, *must_change, time_from(f[5]), time_from(f[6])});
    }
    return table;
}

users_load load_users_file(const QString& path)
{
    users_load result;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that does not exist counts as absent; any other open failure, a symbolic
        // link included, is an error for a present file.
        result.present = errno != ENOENT;
        if (result.present)
            result.error = QStringLiteral("The users file %1 cannot be read: %2").arg(path, system_error());
        return result;
    }
    result.present = true;
    // The checks use fstat on the opened descriptor, so they apply to the same file that is read.
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) != 0) {
        result.error = QStringLiteral("The users file %1 cannot be read: %2").arg(path, system_error());
    } else if (!S_ISREG(st.st_mode)) {
        result.error = QStringLiteral("The users file %1 is no regular file; it is not used").arg(path);
    } else if ((st.st_mode & 077) != 0) {
        result.error = QStringLiteral("The users file %1 may be read or written by others (mode %2); it is not used until "
                                      "chmod 600 %1")
                           .arg(path)
                           .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    } else if (st.st_uid != ::geteuid()) {
        result.error = QStringLiteral("The users file %1 belongs to user id %2, not to the station's user id %3; it is not used")
                           .arg(path)
                           .arg(st.st_uid)
                           .arg(::geteuid());
    } else if (st.st_size > max_file_bytes) {
        result.error = QStringLiteral("The users file %1 is larger than a users file can be; it is not used").arg(path);
    } else {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            text = file.read(max_file_bytes + 1);
        if (file.error() != QFileDevice::NoError)
            result.error = QStringLiteral("The users file %1 cannot be read: %2").arg(path, file.errorString());
        else
            result.ok = true;
    }
    ::close(fd);
    if (result.ok)
        result.table = parse_users(text, result.problems);
    return result;
}

QString save_users_file(const QString& path, const users_table& table)
{
    const replace_outcome r = replace_file(path, format_users(table), mode_t(0600));
    return r.ok ? QString() : QStringLiteral("The users file %1 could not be written (%2); it is left as it was").arg(path, r.error);
}

file_stamp stamp_of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Modification time is in nanoseconds, so 5 s and 20 ns give 5000000020; a failed stat returns
    // a default stamp.
    return {true, qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

users_file_lock::users_file_lock(const QString& users_path)
{
    const QByteArray native = QFile::encodeName(users_path + QStringLiteral(".lock"));
    fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // flock waits until no other holder remains; on failure the descriptor is closed and fd_ stays
    // -1.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

users_file_lock::~users_file_lock()
{
    // Closing the descriptor releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace kestra
