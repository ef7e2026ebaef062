/*
 * Applies account commands to a users_table in memory through user_admin, each returning an
 * admin_result whose message is meant for the person who asked. change_users_file wraps one such
 * command in a lock, a load and a save, so the table is written back only when the command
 * succeeded and the file read cleanly. Every refusal returns before the table is touched.
 */
#include "access/user_admin.h"
#include "access/password_policy.h"
#include "access/users_file.h"
#include "config/password.h"
#include <algorithm>

namespace kestra {

namespace {
admin_result fail(const QString& text) { return {false, text}; }
admin_result done(const QString& text) { return {true, text}; }
admin_result no_such_user(const QString& name) { return fail(QStringLiteral("There is no user %1.").arg(name)); }
} // namespace

user_admin::user_admin(users_table& table, int min_password_length, QDateTime now)
    : table_(table), min_length_(min_password_length), now_(std::move(now))
{
}

// now_ is fixed at construction, so created and changed of a new account are the same instant, in
// UTC ISO 8601.
QString user_admin::stamp() const { return now_.toUTC().toString(Qt::ISODate); }

bool user_admin::last_administrator(const user_account& u) const
{
    // True only for an enabled administrator who is also the only one; a disabled administrator
    // never counts, so disabling one twice is allowed.
    return u.role == role::administrator && !u.disabled && table_.enabled_with_role(role::administrator) == 1;
}

admin_result user_admin::add(const QString& name, role r, const QString& password)
{
    // Checks run in the order name form, duplicate, password, and the first failure is the message
    // returned.
    if (!valid_user_name(name))
        return fail(QStringLiteral("A user name is 1 to 32 letters, digits, '.', '_' or '-', and starts with a letter, digit or '_'."));
    if (table_.find(name))
        return fail(QStringLiteral("There is a user %1 already.").arg(name));
    if (const auto why = password_refusal(name, password, min_length_))
        return fail(*why);
    table_.users.push_back({name, r, hash_password(password, user_hash_iterations), false, false, stamp(), stamp()});
    return done(QStringLiteral("User %1 added as %2.").arg(name, role_name(r)));
}

admin_result user_admin::set_password(const QString& name, const QString& password)
{
    user_account* u = table_.find(name);
    if (!u)
        return no_such_user(name);
    if (const auto why = password_refusal(name, password, min_length_))
        return fail(*why);
    u->hash = hash_password(password, user_hash_iterations);
    // A password set here clears must_change, whoever set it.
    u->must_change = false;
    u->changed = stamp();
    return done(QStringLiteral("The password of %1 is changed.").arg(name));
}

admin_result user_admin::set_disabled(const QString& name, bool disabled)
{
    user_account* u = table_.find(name);
    if (!u)
        return no_such_user(name);
    // Only disabling is guarded; enabling an account never reduces the administrators.
    if (disabled && last_administrator(*u))
        return fail(QStringLiteral("%1 is the last enabled administrator; add another one first.").arg(name));
    u->disabled = disabled;
    u->changed = stamp();
    return done(QStringLiteral("User %1 is %2.").arg(name, disabled ? QStringLiteral("disabled") : QStringLiteral("enabled")));
}

admin_result user_admin::remove(const QString& name)
{
    const user_account* u = table_.find(name);
    if (!u)
        return no_such_user(name);
    if (last_administrator(*u))
        return fail(QStringLiteral("%1 is the last enabled administrator; add another one first.").arg(name));
    // Names are unique in a loaded table, so this erases just the account found above.
    std::erase_if(table_.users, [&name](const user_account& a) { return a.name == name; });
    return done(QStringLiteral("User %1 removed.").arg(name));
}

admin_result user_admin::end_web_sessions()
{
    ++table_.web_sessions_ended;
    return done(QStringLiteral("Every browser session is ended."));
}

admin_result change_users_file(const QString& path, const std::function<admin_result(users_table&)>& change)
{
    // The lock is released by its destructor when this function returns, after the save.
    const users_file_lock lock(path);
    if (!lock.held())
        return fail(QStringLiteral("The users file %1 cannot be locked for a change.").arg(path));
    users_load loaded = load_users_file(path);
    // A missing file reads as not present with an empty table, so the first add creates the file.
    if (loaded.present && !loaded.ok)
        return fail(loaded.error);
    if (!loaded.problems.isEmpty())
        // Writing back would drop the lines it could not read; a person should look first.
        return fail(QStringLiteral("The users file %1 has lines this station cannot read (%2); it is left as it was.")
                        .arg(path, loaded.problems.join(QStringLiteral("; "))));
    admin_result result = change(loaded.table);
    if (!result.ok)
        return result;
    // An empty string from save_users_file means written.
    if (const QString error = save_users_file(path, loaded.table); !error.isEmpty())
        return fail(error);
    return result;
}

QStringList list_users(const users_table& table)
{
    QStringList lines;
    for (const user_account& u : table.users) {
        QString line = u.name + QLatin1Char(' ') + role_name(u.role);
        if (u.disabled)
            line += QStringLiteral(" disabled");
        if (u.must_change)
            line += QStringLiteral(" must-change-password");
        lines << line + QStringLiteral(" created ") + u.created + QStringLiteral(" changed ") + u.changed;
    }
    return lines;
}

} // namespace kestra
