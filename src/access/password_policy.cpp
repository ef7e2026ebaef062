/*
 * Decides whether a proposed password is refused, for being too short or for containing the user
 * name, and returns the reason as a sentence.
 */
#include "access/password_policy.h"

namespace kestra {

std::optional<QString> password_refusal(const QString& name, const QString& password, int min_length)
{
    if (password.size() < min_length)
        return QStringLiteral("The password is too short: at least %1 characters are needed.").arg(min_length);
    if (!name.isEmpty() && password.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("The password may not be or contain the user name.");
    return std::nullopt;
}

} // namespace kestra
