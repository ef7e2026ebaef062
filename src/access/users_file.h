#pragma once
#include "access/user_account.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestra {

inline constexpr char default_users_file[] = "kestra-users.conf";

// The users file: a comment line, "web_sessions_ended=<n>", then one line per user of
// blank-separated fields: name, role, hash, disabled (0/1), must change (0/1), created, changed.
QByteArray format_users(const users_table& table);
// Lines that cannot be used are left out, each named in problems (never with its hash).
users_table parse_users(const QByteArray& text, QStringList& problems);

struct users_load {
    bool present = false; // the file exists
    bool ok = false;      // read and trusted; when present && !ok, error says why
    QString error;
    users_table table;
    QStringList problems;
};

// Reads the file, refusing it when it is no regular file, when others than its owner may read or
// write it, or when it belongs to another user than this process's: whoever else can write it
// could make themselves administrator, and whoever else can read it can try its hashes offline.
users_load load_users_file(const QString& path);

// Replaces the file atomically, mode 0600. An empty error means it was written.
QString save_users_file(const QString& path, const users_table& table);

// What changes when the file is replaced or rewritten; compared to notice a change made by
// another process.
struct file_stamp {
    bool exists = false;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 mtime_ns = 0;
    bool operator==(const file_stamp&) const = default;
};
file_stamp stamp_of(const QString& path);

// Holds an exclusive lock on <path>.lock while it lives, so a shell command and the station
// never both read, change and write the file at once. Blocking: off the event loop only.
class users_file_lock {
public:
    explicit users_file_lock(const QString& users_path);
    ~users_file_lock();
    users_file_lock(const users_file_lock&) = delete;
    users_file_lock& operator=(const users_file_lock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace kestra
