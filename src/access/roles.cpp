/*
 * Looks up action_rules and role_names by enum value and builds role names and login prompts from
 * them.
 */
#include "access/roles.h"

namespace kestra {

namespace {
constexpr std::array<const char*, role_count> role_names{"viewer", "watchkeeper", "engineer", "administrator"};

constexpr bool table_in_order()
{
    for (int i = 0; i < action_count; ++i)
        if (static_cast<int>(action_rules[static_cast<size_t>(i)].what) != i)
            return false;
    return true;
}
// rule_of indexes the table by enum value, so a row out of place would answer for another action;
// this stops the build instead.
static_assert(table_in_order(), "action_rules holds every action once, in the order of the enum");
} // namespace

const action_rule& rule_of(action what) { return action_rules[static_cast<size_t>(what)]; }

bool allowed(role who, action what) { return rule_of(what).allowed[static_cast<size_t>(who)]; }

role least_role(action what)
{
    for (int r = 0; r < role_count; ++r)
        if (allowed(static_cast<role>(r), what))
            return static_cast<role>(r);
    return role::administrator;
}

QString role_name(role r) { return QString::fromLatin1(role_names[static_cast<size_t>(r)]); }

std::optional<role> role_from_name(const QString& name)
{
    for (int r = 0; r < role_count; ++r)
        if (name == QLatin1String(role_names[static_cast<size_t>(r)]))
            return static_cast<role>(r);
    return std::nullopt;
}

QString role_with_article(role r)
{
    const QString name = role_name(r);
    // Only lowercase vowels are tested, which fits the role names: administrator and engineer take
    // an, viewer and watchkeeper take a.
    const bool vowel = QStringLiteral("aeiou").contains(name.front());
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

QString login_needed_text(action what)
{
    QString subject = QString::fromLatin1(rule_of(what).name);
    // For example, acknowledging an alarm becomes Acknowledging an alarm needs a watchkeeper's
    // login.
    subject[0] = subject[0].toUpper();
    return subject + QStringLiteral(" needs ") + role_with_article(least_role(what)) + QStringLiteral("'s login.");
}

} // namespace kestra
