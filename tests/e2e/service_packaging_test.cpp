// What a service host and a package check ask of the installed program: the version without a
// display, and a unit file systemd accepts.
#include "logging/log_header.h"
#include "support/temp_workdir.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

// systemd-analyze checks every key and the program the unit starts; it reports unknown keys and
// bad values as warnings with exit code 0, so any word about the unit is a failure.
TEST(service_packaging, the_service_unit_passes_systemd_analyze_verify)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QFile unit(QStringLiteral(KESTRA_SERVICE_UNIT_PATH));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(unit.readAll());
    ASSERT_TRUE(text.contains(QStringLiteral("ExecStart=/usr/bin/kestra-logger --headless")));
    ASSERT_TRUE(text.contains(QStringLiteral("WorkingDirectory=/var/lib/kestra-logger")));
    ASSERT_TRUE(text.contains(QStringLiteral("Restart=on-failure")));
    // The installed program is not on this machine: the unit under test starts the built one.
    text.replace(QStringLiteral("ExecStart=/usr/bin/kestra-logger"), QStringLiteral("ExecStart=") + QStringLiteral(KESTRA_LOGGER_PATH));
    temp_workdir dir;
    dir.put(QStringLiteral("kestra-logger.service"), text.toUtf8());

    const run_result r = run(analyze, {QStringLiteral("verify"), dir.file(QStringLiteral("kestra-logger.service"))});
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("kestra-logger.service"))) << (r.out + r.err).toStdString();
}
