#pragma once
#include "access/user_account.h"
#include <QDateTime>
#include <QString>
#include <functional>

namespace kestra {

// A user's hash: salted PBKDF2-SHA256 at the count current advice gives for it (about a fifth of
// a second here, bench_password_check). Counts below it, written by earlier stations, are still
// accepted and replaced at the user's next login.
inline constexpr int user_hash_iterations = 600000;

// What an account command came to: done, or why not in a sentence for the person who asked.
struct admin_result {
    bool ok = false;
    QString message;
};

// The account commands, on a table in memory, shared by the command line and the Users window.
// now is the wall-clock time written as created/changed; nothing is decided by it.
class user_admin {
public:
    user_admin(users_table& table, int min_password_length, QDateTime now);

    admin_result add(const QString& name, role r, const QString& password);
    admin_result set_password(const QString& name, const QString& password);
    admin_result set_disabled(const QString& name, bool disabled);
    admin_result remove(const QString& name);
    admin_result end_web_sessions();

private:
    // Disabling or removing the last enabled administrator would leave nobody to manage users.
    bool last_administrator(const user_account& u) const;
    QString stamp() const;

    users_table& table_;
    int min_length_;
    QDateTime now_;
};

// Locks the users file, reads it (a missing file reads as empty), applies change, and writes it
// back when change succeeded. A file that cannot be trusted is left alone and said.
admin_result change_users_file(const QString& path, const std::function<admin_result(users_table&)>& change);

// "name role [disabled] [must change]" per user, never a hash.
QStringList list_users(const users_table& table);

} // namespace kestra
