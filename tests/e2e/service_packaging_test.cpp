// What a service host and a package check ask of the installed program: the version without a
// display, and a unit file systemd accepts.
#include "logging/log_header.h"
#include "support/temp_workdir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>
#include <gtest/gtest.h>

using kestra::test::temp_workdir;

namespace {

struct run_result {
    int exit_code = -1;
    QString out;
    QString err;
};

run_result run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The version a log header and the window carry, asked for where there is no display at all.
TEST(service_packaging, version_runs_without_a_display_and_matches_the_log_header)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        const run_result r = run(QStringLiteral(KESTRA_LOGGER_PATH), {option}, env);
        EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
        const QString header_version = QString::fromLatin1(kestra::log_program_version).remove(QStringLiteral("Version ")).trimmed();
        EXPECT_EQ(r.out.trimmed(), QStringLiteral("kestra-logger ") + header_version);
    }
}

namespace {

QString unit_text()
{
    QFile unit(QStringLiteral(KESTRA_SERVICE_UNIT_PATH));
    return unit.open(QIODevice::ReadOnly) ? QString::fromUtf8(unit.readAll()) : QString();
}

// The value of a [Service] key of the unit; -1 when missing or not a number.
int unit_seconds(const QString& text, const QString& key)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^") + key + QStringLiteral("=(\\d+)$"),
                                                         QRegularExpression::MultilineOption).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// systemd-analyze checks every key, the program the unit starts and the manual page it names; it
// reports unknown keys and bad values as warnings with exit code 0, so any word about the unit is
// a failure.
TEST(service_packaging, the_service_unit_passes_systemd_analyze_verify)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QString text = unit_text();
    ASSERT_TRUE(text.contains(QStringLiteral("ExecStart=/usr/bin/kestra-logger --headless")));
    ASSERT_TRUE(text.contains(QStringLiteral("WorkingDirectory=/var/lib/kestra-logger")));
    // The installed program is not on this machine: the unit under test starts the built one.
    text.replace(QStringLiteral("ExecStart=/usr/bin/kestra-logger"), QStringLiteral("ExecStart=") + QStringLiteral(KESTRA_LOGGER_PATH));
    temp_workdir dir;
    dir.put(QStringLiteral("kestra-logger.service"), text.toUtf8());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANPATH"), QStringLiteral(KESTRA_MAN_DIR));
    const run_result r = run(analyze, {QStringLiteral("verify"), dir.file(QStringLiteral("kestra-logger.service"))}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("kestra-logger.service"))) << (r.out + r.err).toStdString();
}

// A station whose event loop hangs stops its pings; systemd kills it when the watchdog runs out
// and starts it again after RestartSec: within 30 s of the last ping.
TEST(service_packaging, a_hung_station_is_restarted_within_30_seconds)
{
    const QString text = unit_text();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=notify\n")));
    // A watchdog timeout counts as a failure.
    EXPECT_TRUE(text.contains(QStringLiteral("\nRestart=on-failure\n")));
    const int watchdog = unit_seconds(text, QStringLiteral("WatchdogSec"));
    const int restart = unit_seconds(text, QStringLiteral("RestartSec"));
    ASSERT_GT(watchdog, 0);
    ASSERT_GE(restart, 0);
    EXPECT_LE(watchdog + restart, 30);
    // The stop, bounded at 10 s by the station, has margin under the unit's limit.
    EXPECT_GE(unit_seconds(text, QStringLiteral("TimeoutStopSec")), 20);
}

// How far the unit contains the station, by systemd's own measure (0 safest, 10 most exposed).
TEST(service_packaging, the_service_unit_exposure_is_at_most_2_5)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    const run_result r = run(analyze, {QStringLiteral("security"), QStringLiteral("--offline=yes"), QStringLiteral(KESTRA_SERVICE_UNIT_PATH)});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Overall exposure level for kestra-logger.service: (\\d+\\.\\d)")).match(r.out);
    ASSERT_TRUE(m.hasMatch()) << (r.out + r.err).toStdString();
    EXPECT_LE(m.captured(1).toDouble(), 2.5) << r.out.toStdString();
}

// The package's sysusers.d and tmpfiles.d snippets, applied to a throwaway root as the package's
// postinst applies them to the machine: the service user in dialout, its working directory.
TEST(service_packaging, the_snippets_make_the_service_user_in_dialout_and_its_working_directory)
{
    const QString sysusers = QStandardPaths::findExecutable(QStringLiteral("systemd-sysusers"));
    const QString tmpfiles = QStandardPaths::findExecutable(QStringLiteral("systemd-tmpfiles"));
    if (sysusers.isEmpty() || tmpfiles.isEmpty())
        GTEST_SKIP() << "systemd-sysusers or systemd-tmpfiles is not installed";
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the directory to the service user needs root";
    temp_workdir root;
    QDir(root.path()).mkpath(QStringLiteral("usr/lib/sysusers.d"));
    QDir(root.path()).mkpath(QStringLiteral("usr/lib/tmpfiles.d"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRA_SOURCE_DIR "/packaging/kestra-logger.sysusers"),
                            root.file(QStringLiteral("usr/lib/sysusers.d/kestra-logger.conf"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRA_SOURCE_DIR "/packaging/kestra-logger.tmpfiles"),
                            root.file(QStringLiteral("usr/lib/tmpfiles.d/kestra-logger.conf"))));
    QDir(root.path()).mkpath(QStringLiteral("etc"));
    root.put(QStringLiteral("etc/group"), "dialout:x:20:\n");

    const QString at_root = QStringLiteral("--root=") + root.path();
    const run_result users = run(sysusers, {at_root, QStringLiteral("kestra-logger.conf")});
    ASSERT_EQ(users.exit_code, 0) << users.err.toStdString();
    const run_result dirs = run(tmpfiles, {at_root, QStringLiteral("--create"), QStringLiteral("kestra-logger.conf")});
    ASSERT_EQ(dirs.exit_code, 0) << dirs.err.toStdString();

    const QStringList passwd = QString::fromUtf8(root.get(QStringLiteral("etc/passwd"))).split(QLatin1Char('\n'));
    const QStringList user = passwd.filter(QRegularExpression(QStringLiteral("^kestra-logger:"))).value(0).split(QLatin1Char(':'));
    ASSERT_EQ(user.size(), 7) << passwd.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(user[5], QStringLiteral("/var/lib/kestra-logger"));
    EXPECT_TRUE(QString::fromUtf8(root.get(QStringLiteral("etc/group"))).contains(QStringLiteral("dialout:x:20:kestra-logger\n")));

    const QFileInfo workdir(root.file(QStringLiteral("var/lib/kestra-logger")));
    ASSERT_TRUE(workdir.isDir());
    EXPECT_EQ(QString::number(workdir.ownerId()), user[2]);
    EXPECT_EQ(workdir.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), QFileDevice::Permissions());
}

// The desktop entry as desktop environments and the package checks read it.
TEST(service_packaging, the_desktop_entry_passes_desktop_file_validate)
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const run_result r = run(validate, {QStringLiteral(KESTRA_SOURCE_DIR "/packaging/kestra-logger.desktop")});
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    EXPECT_EQ((r.out + r.err).trimmed(), QString());
}
