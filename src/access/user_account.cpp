/*
 * Finds and counts accounts in a users table by linear search and checks the form of a user name.
 */
#include "access/user_account.h"
#include <QRegularExpression>

namespace kestra {

user_account* users_table::find(const QString& name)
{
    for (user_account& u : users)
        if (u.name == name)
            return &u;
    return nullptr;
}

// Shares the search with the non-const overload; the result is handed back as const.
const user_account* users_table::find(const QString& name) const { return const_cast<users_table*>(this)->find(name); }

int users_table::enabled_with_role(kestra::role r) const
{
    int n = 0;
    for (const user_account& u : users)
        n += u.role == r && !u.disabled ? 1 : 0;
    return n;
}

bool valid_user_name(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,31}$"));
    return form.match(name).hasMatch();
}

} // namespace kestra
