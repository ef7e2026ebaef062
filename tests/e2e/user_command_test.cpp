// kestra-logger's account commands as a shell runs them: passwords from a pipe, the users file
// in the working directory, exit codes, and a kill in the middle of a change.
#include "access/users_file.h"
#include "config/password.h"
#include "support/temp_workdir.h"
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// code stays -1 when the process did not exit normally, e.g. after a signal.
struct run_result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

run_result kestra_logger(const temp_workdir& dir, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // --workdir and the working directory both name the temporary directory.
    p.start(QStringLiteral(KESTRA_LOGGER_PATH), QStringList{QStringLiteral("--workdir"), dir.path()} + args);
    p.write(input);
    // Closing the write channel ends the input after the password line, so a read for more input
    // sees end of file.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// user("add", "ada") gives {"--user", "add", "ada"}; callers append "--role" and a role with <<.
QStringList user(const char* verb, const char* name) { return {QStringLiteral("--user"), QString::fromLatin1(verb), QString::fromLatin1(name)}; }

TEST(user_command, accounts_are_kept_from_a_shell_and_never_show_a_hash)
{
    temp_workdir dir;
    const QString path = dir.file(QStringLiteral("kestra-users.conf"));
    run_result r = kestra_logger(dir, user("add", "ada") << QStringLiteral("--role") << QStringLiteral("administrator"), "long enough secret\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("User ada added as administrator."));
    struct stat st {};
    // Only the permission bits (07777) are compared, so the file type bits do not matter.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));

    // "ed-is-short" has 11 characters, one short of the 12 the error message names; a refusal
    // exits 1.
    r = kestra_logger(dir, user("add", "ed") << QStringLiteral("--role") << QStringLiteral("engineer"), "ed-is-short\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("at least 12 characters")) << r.err.toStdString();
    r = kestra_logger(dir, user("add", "ed") << QStringLiteral("--role") << QStringLiteral("engineer"), "the engine room 7\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // An unknown role and an unknown verb both exit 2, apart from refusals, which exit 1.
    EXPECT_EQ(kestra_logger(dir, user("add", "x") << QStringLiteral("--role") << QStringLiteral("captain"), "whatever whatever\n").code, 2);
    EXPECT_EQ(kestra_logger(dir, {QStringLiteral("--user"), QStringLiteral("frobnicate"), QStringLiteral("ed")}).code, 2);

    EXPECT_EQ(kestra_logger(dir, user("disable", "ed")).code, 0);
    // ada is the only administrator at this point, so disabling her is refused.
    EXPECT_EQ(kestra_logger(dir, user("disable", "ada")).code, 1) << "the last administrator";
    // The new password contains the user name "ed" and is refused for that.
    r = kestra_logger(dir, user("passwd", "ed"), "ed's own ed password\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("user name"));
    EXPECT_EQ(kestra_logger(dir, user("passwd", "ed"), "a new engine password\n").code, 0);

    r = kestra_logger(dir, {QStringLiteral("--user"), QStringLiteral("list")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains("ada administrator created "));
    EXPECT_TRUE(r.out.contains("ed engineer disabled"));
    // The listing must hold no trace of the stored hash scheme.
    EXPECT_FALSE(r.out.contains("pbkdf2")) << r.out.toStdString();

    // "end" is accepted and bumps web_sessions_ended, checked as 1 below; "start" is a usage
    // error.
    EXPECT_EQ(kestra_logger(dir, {QStringLiteral("--web-sessions"), QStringLiteral("end")}).code, 0);
    EXPECT_EQ(kestra_logger(dir, {QStringLiteral("--web-sessions"), QStringLiteral("start")}).code, 2);
    const users_load loaded = load_users_file(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.table.web_sessions_ended, 1u);
    EXPECT_TRUE(password_matches(loaded.table.find(QStringLiteral("ed"))->hash, QStringLiteral("a new engine password")));
    EXPECT_EQ(kestra_logger(dir, user("remove", "ed")).code, 0);
    EXPECT_EQ(load_users_file(path).table.users.size(), 1u);

    // With the file readable by others, the command refuses to use it and exits 1.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    r = kestra_logger(dir, {QStringLiteral("--user"), QStringLiteral("list")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("may be read or written by others")) << r.err.toStdString();
}

TEST(user_command, a_kill_during_an_add_leaves_the_old_file_or_the_new_one)
{
    temp_workdir dir;
    const QString path = dir.file(QStringLiteral("kestra-users.conf"));
    ASSERT_EQ(kestra_logger(dir, user("add", "ada") << QStringLiteral("--role") << QStringLiteral("administrator"), "long enough secret\n").code, 0);
    // Tracks the user count that survived so far; each round may add at most one.
    size_t expected = 1;
    // The kills land at moments spread over the command's life: before, during and after the hash
    // and the write.
    for (int round = 0; round < 10; ++round) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        const QString name = QStringLiteral("user%1").arg(round);
        p.start(QStringLiteral(KESTRA_LOGGER_PATH), QStringList{QStringLiteral("--workdir"), dir.path(), QStringLiteral("--user"),
                                                                 QStringLiteral("add"), name, QStringLiteral("--role"), QStringLiteral("viewer")});
        ASSERT_TRUE(p.waitForStarted());
        p.write("long enough secret\n");
        p.closeWriteChannel();
        // Kill delays grow 0, 40, 80 … 360 ms across the ten rounds.
        QThread::msleep(static_cast<unsigned long>(40 * round));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        const users_load loaded = load_users_file(path);
        ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
        // A partly written line would show up as a load problem even when the file loads.
        EXPECT_TRUE(loaded.problems.isEmpty()) << "a torn line: " << loaded.problems.join(QLatin1Char(' ')).toStdString();
        const size_t now = loaded.table.users.size();
        // The file holds either the old count or exactly one more; anything else would mean a lost
        // or doubled write.
        ASSERT_TRUE(now == expected || now == expected + 1) << "round " << round << ": " << now << " users";
        if (now == expected + 1) {
            EXPECT_NE(loaded.table.find(name), nullptr);
        }
        // Carries the count forward, so a user that survived one round is expected in all later
        // ones.
        expected = now;
    }
}

} // namespace
