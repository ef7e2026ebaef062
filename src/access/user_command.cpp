/*
 * Parses kestra-logger's account options from argv and carries them out against the users file
 * named by the working directory's settings. run_account_command decides whether argv holds an
 * account command at all, reads the settings, and sends each verb through change_users_file with a
 * fresh user_admin, except list, which only reads. Passwords are read before the file is locked,
 * and every outcome ends as an exit code: 0 done, 1 refused, 2 wrong use.
 */
#include "access/user_command.h"
#include "access/security_settings.h"
#include "access/user_admin.h"
#include "access/users_file.h"
#include "config/ini_store.h"
#include "platform/terminal_password.h"
#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace kestra {

namespace {

constexpr char usage[] = "kestra-logger: use --user add NAME --role ROLE | --user passwd NAME | --user disable NAME | "
                         "--user enable NAME | --user remove NAME | --user list | --web-sessions end\n"
                         "  roles: viewer, watchkeeper, engineer, administrator\n";

void say(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

int wrong_use()
{
    std::fputs(usage, stderr);
    return 2;
}

// The value after option (or in option=value); empty when absent.
QString option_value(const QStringList& args, const QString& option)
{
    // Both --role engineer and --role=engineer are accepted; the first match wins, and a bare
    // option at the end of args gives empty.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == option && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(option + QLatin1Char('=')))
            return args[i].mid(option.size() + 1);
    }
    return QString();
}

// A new password, typed twice at a terminal; once from a pipe.
std::optional<QString> new_password()
{
    const std::optional<QString> first = read_secret_line("New password: ");
    // An empty line or end of input counts as no password, so an empty password never reaches the
    // policy.
    if (!first || first->isEmpty()) {
        std::fputs("kestra-logger: no password given\n", stderr);
        return std::nullopt;
    }
    // From a pipe there is no one to retype, so a single line is taken.
    if (input_is_terminal()) {
        const std::optional<QString> again = read_secret_line("Again: ");
        if (!again || *again != *first) {
            std::fputs("kestra-logger: the two passwords differ; nothing changed\n", stderr);
            return std::nullopt;
        }
    }
    return first;
}

int report(const admin_result& r)
{
    // Failures go to standard error with the program prefix; successes go plain to standard
    // output.
    say(r.ok ? stdout : stderr, r.ok ? r.message : QStringLiteral("kestra-logger: ") + r.message);
    return r.ok ? 0 : 1;
}

int list(const QString& path)
{
    const users_load loaded = load_users_file(path);
    // A missing file is not an error: the station then runs without accounts.
    if (!loaded.present) {
        say(stdout, QStringLiteral("No users file %1: the station runs without user accounts.").arg(path));
        return 0;
    }
    if (!loaded.ok) {
        say(stderr, QStringLiteral("kestra-logger: ") + loaded.error);
        return 1;
    }
    // Unreadable lines are reported but do not stop the listing or change the exit code.
    for (const QString& p : loaded.problems)
        say(stderr, p);
    for (const QString& line : list_users(loaded.table))
        say(stdout, line);
    return 0;
}

} // namespace

std::optional<int> run_account_command(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool user = args.contains(QStringLiteral("--user")) || !option_value(args, QStringLiteral("--user")).isEmpty();
    const bool sessions = args.contains(QStringLiteral("--web-sessions")) || !option_value(args, QStringLiteral("--web-sessions")).isEmpty();
    if (!user && !sessions)
        return std::nullopt;

    const QString workdir = option_value(args, QStringLiteral("--workdir"));
    const QString dir = workdir.isEmpty() ? QDir::currentPath() : QDir(workdir).absolutePath();
    const security_settings settings = read_security_settings(QDir(dir).filePath(settings_file_name()), dir);
    const QString path = settings.users_file;

    // When both options appear, --web-sessions is handled and --user is ignored.
    if (sessions) {
        if (option_value(args, QStringLiteral("--web-sessions")) != QLatin1String("end"))
            return wrong_use();
        return report(change_users_file(path, [](users_table& t) {
            // No password is checked here, so the minimum length passed is 0.
            return user_admin(t, 0, QDateTime::currentDateTimeUtc()).end_web_sessions();
        }));
    }

    const QString verb = option_value(args, QStringLiteral("--user"));
    if (verb == QLatin1String("list"))
        return list(path);
    const qsizetype at = args.indexOf(QStringLiteral("--user"));
    // NAME is the word two after a bare --user, as in --user passwd NAME; a word starting with --
    // means the name was left out.
    const QString name = at >= 0 && at + 2 < args.size() ? args[at + 2] : QString();
    if (name.isEmpty() || name.startsWith(QLatin1String("--")))
        return wrong_use();
    // Each verb runs inside change_users_file with a user_admin built on the freshly loaded table
    // and the current UTC time.
    const auto apply = [&](const std::function<admin_result(user_admin&)>& step) {
        return report(change_users_file(path, [&](users_table& t) {
            user_admin admin(t, settings.min_password_length, QDateTime::currentDateTimeUtc());
            return step(admin);
        }));
    };
    if (verb == QLatin1String("add")) {
        const auto r = role_from_name(option_value(args, QStringLiteral("--role")));
        if (!r)
            return wrong_use();
        // Read after the role is checked and before the lock, so a bad role asks for no password
        // and no lock waits on typing.
        const std::optional<QString> password = new_password();
        if (!password)
            return 1;
        return apply([&](user_admin& a) { return a.add(name, *r, *password); });
    }
    if (verb == QLatin1String("passwd")) {
        const std::optional<QString> password = new_password();
        if (!password)
            return 1;
        return apply([&](user_admin& a) { return a.set_password(name, *password); });
    }
    if (verb == QLatin1String("disable") || verb == QLatin1String("enable"))
        return apply([&](user_admin& a) { return a.set_disabled(name, verb == QLatin1String("disable")); });
    if (verb == QLatin1String("remove"))
        return apply([&](user_admin& a) { return a.remove(name); });
    return wrong_use();
}

} // namespace kestra
