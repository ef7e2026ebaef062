#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace kestra {

// The people who may log in to the browser view from another address than the station's own:
// name and stored hash (the station password's PBKDF2-SHA256 form). Only hashes are taken: a
// plain password in the settings file would be a secret in the clear, so such a user is refused
// and the problem says which one (never the value).
class web_users {
public:
    explicit web_users(const QString& users_setting);

    // Constant-time in the password's derived key; an unknown name costs the same as a known one,
    // so the answer's time does not tell which names exist.
    bool check(const QString& name, const QString& password) const;

    bool empty() const { return users_.empty(); }
    // Entries that could not be used, as texts for the trace.
    const QStringList& problems() const { return problems_; }

private:
    struct user {
        QString name;
        QString hash;
    };
    std::vector<user> users_;
    QStringList problems_;
};

} // namespace kestra
