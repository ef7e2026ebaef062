// The programs as a shell user meets them: what each command line answers, on which stream, with
// which exit status; never a crash, and never a display asked for before the options are read.
#include "support/notify_socket.h"
#include "support/temp_workdir.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using kestra::test::notify_socket;
using kestra::test::temp_workdir;

namespace {

enum class stream { out, err };

struct command_case {
    const char* name;
    const char* program;
    QStringList args;
    int code;
    stream where;
    const char* text; // in that stream
};

void PrintTo(const command_case& c, std::ostream* os) { *os << c.name; }

// Where a host has no display: no DISPLAY, no Wayland, no platform chosen.
QProcessEnvironment without_display()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET", "JOURNAL_STREAM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct command_line_test : testing::TestWithParam<command_case> {};

TEST_P(command_line_test, answers_on_its_stream_with_its_exit_status)
{
    const command_case& c = GetParam();
    temp_workdir dir;
    QProcess p;
    p.setProcessEnvironment(without_display());
    p.setWorkingDirectory(dir.path());
    p.start(QString::fromUtf8(c.program), c.args);
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A signal (an abort, a core dump) is no exit status.
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), c.code) << out.toStdString() << err.toStdString();
    const QString& where = c.where == stream::out ? out : err;
    EXPECT_TRUE(where.contains(QString::fromUtf8(c.text))) << "out: " << out.toStdString() << "\nerr: " << err.toStdString();
    // Help and version are the answer itself: nothing beside them on standard error.
    if (c.code == 0) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("core*")}, QDir::Files).isEmpty());
}

constexpr const char* logger = KESTRA_LOGGER_PATH;
constexpr const char* sim = KESTRA_EVALUATOR_SIM_PATH;

INSTANTIATE_TEST_SUITE_P(
    programs, command_line_test,
    testing::Values(
        command_case{"logger_version", logger, {QStringLiteral("--version")}, 0, stream::out, "kestra-logger " KESTRA_VERSION "\n"},
        command_case{"logger_help", logger, {QStringLiteral("--help")}, 0, stream::out, "  --workdir DIR"},
        command_case{"logger_bad_option", logger, {QStringLiteral("--bogus")}, 2, stream::err, "kestra-logger: Unknown option 'bogus'"},
        command_case{"logger_bad_option_beside_headless", logger, {QStringLiteral("--headless"), QStringLiteral("--bogus")}, 2, stream::err, "--help lists the options"},
        command_case{"logger_stray_argument", logger, {QStringLiteral("run")}, 2, stream::err, "unexpected argument \"run\""},
        command_case{"logger_missing_value", logger, {QStringLiteral("--workdir")}, 2, stream::err, "Missing value after '--workdir'"},
        command_case{"logger_missing_workdir", logger, {QStringLiteral("--headless"), QStringLiteral("--workdir=/nonexistent/station")}, 2, stream::err,
                     "cannot change to the working directory /nonexistent/station"},
        command_case{"logger_bad_delay", logger, {QStringLiteral("--screenshot-after=soon")}, 2, stream::err, "--screenshot-after needs a number"},
        command_case{"logger_without_display", logger, {}, 2, stream::err,
                     "kestra-logger: no display (DISPLAY is not set): --headless runs the station without windows"},
        command_case{"sim_version", sim, {QStringLiteral("--version")}, 0, stream::out, "kestra-evaluator-sim " KESTRA_VERSION "\n"},
        command_case{"sim_help", sim, {QStringLiteral("-h")}, 0, stream::out, "Exit status: 0 stopped"},
        command_case{"sim_bad_option", sim, {QStringLiteral("--bogus")}, 2, stream::err, "kestra-evaluator-sim: Unknown option 'bogus'"},
        command_case{"sim_count_out_of_range", sim, {QStringLiteral("--count=9")}, 2, stream::err, "--count must be 1..6"},
        command_case{"sim_missing_replay", sim, {QStringLiteral("--replay=/nonexistent/x.xlg")}, 1, stream::err, "/nonexistent/x.xlg"}),
    [](const auto& info) { return std::string(info.param.name); });

// A headless station run as a user would, in a folder of its own.
struct first_start : testing::Test {
    temp_workdir dir;
    QProcess station;
    QString out;

    void start(const QProcessEnvironment& env)
    {
        station.setProcessEnvironment(env);
        station.setWorkingDirectory(dir.path());
        station.start(QStringLiteral(KESTRA_LOGGER_PATH), {QStringLiteral("--headless")});
        ASSERT_TRUE(station.waitForStarted(10000));
    }
    // The process writes when it writes; the deadline only bounds a failure.
    bool wait_for_output(const QString& text)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            station.waitForReadyRead(100);
            out += QString::fromUtf8(station.readAllStandardOutput());
            if (out.contains(text))
                return true;
        }
        return false;
    }
    void stop()
    {
        ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
        ASSERT_TRUE(station.waitForFinished(10000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0);
    }
};

// An empty folder: the station says where its settings went and what it wrote, and the service
// manager hears what it waits for rather than "0 of 0".
TEST_F(first_start, names_the_settings_file_it_wrote_and_tells_the_manager_what_it_waits_for)
{
    notify_socket manager{dir.file(QStringLiteral("notify"))};
    ASSERT_TRUE(manager.ok());
    QProcessEnvironment env = without_display();
    env.insert(QStringLiteral("NOTIFY_SOCKET"), manager.path());
    start(env);
    const QString expected = QStringLiteral("No settings file Kestra-Logger.ini in ") + QDir::toNativeSeparators(dir.path())
                             + QStringLiteral(": starting with the defaults, written to ") + dir.file(QStringLiteral("Kestra-Logger.ini"));
    ASSERT_TRUE(wait_for_output(expected)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("adc_offset=479"))) << out.toStdString();
    EXPECT_TRUE(dir.exists(QStringLiteral("Kestra-Logger.ini")));
    EXPECT_EQ(manager.receive(10000),
              QByteArray("READY=1\nSTATUS=no system configured: waiting for max_sensors and COM<n> in Kestra-Logger.ini"));

    // The manager's SIGHUP is a reload: the station stays and says what it took again.
    ::kill(static_cast<pid_t>(station.processId()), SIGHUP);
    EXPECT_EQ(manager.receive(10000), QByteArray("RELOADING=1"));
    EXPECT_TRUE(manager.receive(10000).startsWith("READY=1\n"));
    ASSERT_TRUE(wait_for_output(QStringLiteral("[Storage] min_free_mb=500 keep_days=0, [Alarms] call_after_s=180")))
        << out.toStdString();
    EXPECT_EQ(station.state(), QProcess::Running);
    stop();
}

} // namespace
