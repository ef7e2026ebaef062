// The station program itself, started in a working directory (headless, or with windows on the
// offscreen platform) and stopped by a signal.
#include "support/pty_pair.h"
#include "support/temp_workdir.h"
#include <QProcessEnvironment>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <utility>
#include <gtest/gtest.h>

using kestra::test::crlf_lines;
using kestra::test::temp_workdir;

namespace {

struct headless_station : ::testing::Test {
    temp_workdir dir;
    QProcess process;

    void start(const QStringList& arguments = {QStringLiteral("--headless")})
    {
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(KESTRA_LOGGER_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // A real process writes the file; wait for it with a deadline that only bounds a failure.
    bool wait_for_lines(const QString& name, int lines)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (dir.get(name).count("\r\n") >= lines)
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    void stop(int sig, int second_sig = 0)
    {
        ::kill(static_cast<pid_t>(process.processId()), sig);
        if (second_sig != 0)
            ::kill(static_cast<pid_t>(process.processId()), second_sig);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
};

} // namespace

struct stop_by_signals : headless_station, ::testing::WithParamInterface<std::pair<int, int>> {};

// A service manager's SIGTERM is often followed at once by a SIGINT: still one stop line and a
// clean end. SIGHUP (the SSH session the station was started from drops) is a stop as well.
TEST_P(stop_by_signals, writes_the_start_line_and_one_stop_line)
{
    QDir(dir.path()).mkdir(QStringLiteral("ev"));
    dir.put(QStringLiteral("Kestra-Logger.ini"),
            crlf_lines("[Kestra-Logger]\nadc_offset=479\nzyl_speed_range=1\neventfile_ena=1\nevtpath=ev/\n"));
    start();
    ASSERT_TRUE(wait_for_lines(QStringLiteral("ev/KS_all_events.txt"), 1));
    stop(GetParam().first, GetParam().second);
    const QByteArray events = dir.get(QStringLiteral("ev/KS_all_events.txt"));
    static const QRegularExpression form(QStringLiteral(
        "^##;\\d\\d-\\d\\d-\\d{4};\\d\\d:\\d\\d:\\d\\d;Kestra Logger software started !\\r\\n"
        "##;\\d\\d-\\d\\d-\\d{4};\\d\\d:\\d\\d:\\d\\d;Kestra Data Logger software stopped !\\r\\n$"));
    EXPECT_TRUE(form.match(QString::fromLatin1(events)).hasMatch()) << events.toStdString();
}

INSTANTIATE_TEST_SUITE_P(headless_station, stop_by_signals,
                         ::testing::Values(std::pair{SIGTERM, 0}, std::pair{SIGINT, 0}, std::pair{SIGTERM, SIGINT},
                                           std::pair{SIGINT, SIGTERM}, std::pair{SIGHUP, 0}, std::pair{SIGHUP, SIGTERM}));

TEST_F(headless_station, a_hand_written_settings_file_comes_out_corrected_and_otherwise_identical)
{
    const QByteArray ini = crlf_lines("; Station Nord, written by hand\n[Kestra-Logger]\nmax_sensors= 1\n"
                                      "location 1=Engine 1\nadc_offset=459\n; keep this\nzyl_speed_range= 3\n\n"
                                      "[Notes]\nwho=operator\n");
    dir.put(QStringLiteral("Kestra-Logger.ini"), ini);
    start();
    // The start-up is complete once the settings file has its correction.
    QDeadlineTimer deadline(15000);
    while (!dir.get(QStringLiteral("Kestra-Logger.ini")).contains("adc_offset=479") && !deadline.hasExpired())
        QThread::msleep(20);
    stop(SIGINT);
    QByteArray expected = ini;
    expected.replace("adc_offset=459", "adc_offset=479");
    EXPECT_EQ(dir.get(QStringLiteral("Kestra-Logger.ini")), expected);
}

// With windows on a screen below 1280 x 1024 (the offscreen platform's is 800 x 800): the warning
// is shown, but an unattended start logs as configured without anybody clicking it away.
TEST_F(headless_station, a_start_with_windows_on_a_small_screen_logs_without_waiting_for_a_click)
{
    kestra::test::pty_pair evaluator;
    ASSERT_TRUE(evaluator.ok());
    QDir(dir.path()).mkdir(QStringLiteral("ev"));
    dir.put(QStringLiteral("Kestra-Logger.ini"),
            crlf_lines("[Kestra-Logger]\nmax_sensors= 1\ncomport 1= 1\nlocation 1=Engine1\nautostart=1\n"
                       "eventfile_ena=1\nevtpath=ev/\n")
                + "COM1=" + evaluator.slave_path().toUtf8() + "\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    start({});
    ASSERT_TRUE(wait_for_lines(QStringLiteral("ev/KS_all_events.txt"), 2)) << dir.get(QStringLiteral("ev/KS_all_events.txt")).toStdString();
    stop(SIGTERM);
    const QList<QByteArray> events = dir.get(QStringLiteral("ev/KS_all_events.txt")).split('\n');
    ASSERT_GE(events.size(), 3);
    EXPECT_TRUE(events[0].endsWith(";Kestra Logger software started !\r"));
    EXPECT_TRUE(events[1].endsWith(";SRE 1 Measure started \r"));
    EXPECT_TRUE(events[2].endsWith(";Kestra Data Logger software stopped !\r"));
}
