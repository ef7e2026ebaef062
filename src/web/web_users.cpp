/*
 * Parses the users setting into name and hash pairs, recording each unusable entry by its place
 * and name but never its hash. check compares against the first entry with that exact name, and
 * for an unknown name it runs the same comparison against a decoy hash before refusing.
 */
#include "web/web_users.h"
#include "config/password.h"

namespace kestra {

namespace {

// Checked for an unknown name, so that it costs one derivation like a known one.
const QString& decoy_hash()
{
    // A function-local static, so the decoy is derived once, at the first unknown name, which
    // makes that one check cost an extra derivation.
    static const QString hash = hash_password(QStringLiteral("no such user"));
    return hash;
}

} // namespace

web_users::web_users(const QString& users_setting)
{
    int place = 0;
    for (const QString& entry : users_setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ++place;
        const QString item = entry.trimmed();
        // colon > 0 needs a name before the colon, so ":hash" and an entry with no colon both
        // count as having no name. place counts non-empty entries from 1.
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        const QString name = colon > 0 ? item.left(colon).trimmed() : QString();
        const QString hash = colon > 0 ? item.mid(colon + 1).trimmed() : QString();
        if (name.isEmpty() || !is_password_hash(hash)) {
            problems_ << QStringLiteral("Web: user entry %1 (%2) is no name:hash pair made by --hash-password; ignored")
                             .arg(place)
                             .arg(name.isEmpty() ? QStringLiteral("no name") : name);
            continue;
        }
        users_.push_back({name, hash});
    }
}

bool web_users::check(const QString& name, const QString& password) const
{
    // The first entry with the name decides; later duplicates are never checked.
    for (const user& u : users_)
        if (u.name == name)
            return password_matches(u.hash, password);
    (void)password_matches(decoy_hash(), password);
    return false;
}

} // namespace kestra
