#pragma once
#include "access/roles.h"
#include <QString>
#include <vector>

namespace kestra {

// One person who may log in. Times are UTC in ISO 8601, for the surveyor's eye only: nothing is
// decided by them.
struct user_account {
    QString name;
    kestra::role role = kestra::role::viewer;
    QString hash; // pbkdf2-sha256$<iterations>$<salt>$<key>
    bool disabled = false;
    bool must_change = false;
    QString created;
    QString changed;
};

// What the users file holds: the accounts, and how many times every browser session was ended
// (a change of it tells a running station to end them).
struct users_table {
    std::vector<user_account> users;
    quint64 web_sessions_ended = 0;

    user_account* find(const QString& name);
    const user_account* find(const QString& name) const;
    // Accounts with this role that are not disabled.
    int enabled_with_role(kestra::role r) const;
};

// A name a user may have: 1 to 32 of letters, digits, '.', '_' and '-', not starting with '.' or '-'.
bool valid_user_name(const QString& name);

} // namespace kestra
