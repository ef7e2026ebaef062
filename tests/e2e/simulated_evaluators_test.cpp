// Simulated Evaluators on pseudo-terminals feeding the headless station: the measurement logs,
// the event file and the status lines as the processes really write them.
#include "simulated_station.h"
#include <QRegularExpression>
#include <csignal>
#include <map>

using kestra::test::has_header_and_records;
using kestra::test::simulated_station;

namespace {

const char* const stamp = "\\d\\d-\\d\\d-\\d{4}";
const char* const clock_time = "\\d\\d:\\d\\d:\\d\\d";

// Whole lines only: the bytes end with CR LF and hold no LF without its CR.
bool whole_crlf_lines(const QByteArray& bytes)
{
    return bytes.endsWith("\r\n") && bytes.count('\n') == bytes.count("\r\n");
}

using end_to_end = simulated_station;

} // namespace

TEST_F(end_to_end, every_system_logs_its_records_and_sigterm_ends_with_the_stop_line)
{
    start();
    ASSERT_TRUE(wait_for_every_system_logging()) << state();
    signal_station(SIGTERM);
    EXPECT_EQ(logger.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(logger.exitCode(), 0);

    for (int n = 1; n <= system_count; ++n) {
        const QByteArray log = log_of(n);
        EXPECT_TRUE(whole_crlf_lines(log)) << "system " << n << state();
        static const QRegularExpression rec1(QStringLiteral("^<REC1> %1( -?\\d+(\\.\\d+)?){5} </REC1>\\r$").arg(QLatin1String(clock_time)),
                                             QRegularExpression::MultilineOption);
        EXPECT_TRUE(rec1.match(QString::fromLatin1(log)).hasMatch()) << "system " << n << state();
    }

    const QByteArray ev = events();
    EXPECT_TRUE(whole_crlf_lines(ev)) << state();
    const QRegularExpression stop_line(QStringLiteral("##;%1;%2;Kestra Data Logger software stopped !\\r\\n$")
                                           .arg(QLatin1String(stamp), QLatin1String(clock_time)));
    EXPECT_TRUE(stop_line.match(QString::fromLatin1(ev)).hasMatch()) << state();
    EXPECT_EQ(ev.count("software stopped !"), 1) << state();

    // The status lines, one per line without CR, each start among them.
    const QString out = QString::fromUtf8(standard_output());
    EXPECT_FALSE(out.contains(QLatin1Char('\r'))) << state();
    EXPECT_TRUE(out.endsWith(QLatin1Char('\n'))) << state();
    for (int n = 1; n <= system_count; ++n) {
        const QRegularExpression started(QStringLiteral("^%1 %2 SRE %3 Measure started $")
                                             .arg(QLatin1String(stamp), QLatin1String(clock_time))
                                             .arg(n),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(started.match(out).hasMatch()) << "system " << n << state();
    }
}

TEST_F(end_to_end, sigkill_mid_run_leaves_every_line_written_before_it)
{
    start();
    ASSERT_TRUE(wait_for_every_system_logging()) << state();
    QByteArray before[system_count + 1];
    for (int n = 1; n <= system_count; ++n)
        before[n] = log_of(n);
    const QByteArray events_before = events();
    signal_station(SIGKILL);
    EXPECT_EQ(logger.exitStatus(), QProcess::CrashExit);

    for (int n = 1; n <= system_count; ++n) {
        const QByteArray after = log_of(n);
        EXPECT_TRUE(after.startsWith(before[n])) << "system " << n << state();
        EXPECT_TRUE(whole_crlf_lines(after)) << "system " << n << state();
        EXPECT_TRUE(has_header_and_records(after)) << "system " << n << state();
    }
    const QByteArray events_after = events();
    EXPECT_TRUE(events_after.startsWith(events_before)) << state();
    EXPECT_TRUE(whole_crlf_lines(events_after)) << state();
    EXPECT_FALSE(events_after.contains("software stopped !")) << state();
}

// What the load test relies on: the simulator counts a frame as sent once it left whole, and
// the station logs every measurement frame of a line that runs at full rate.
TEST_F(end_to_end, every_measurement_frame_sent_whole_is_logged)
{
    start({QStringLiteral("--silent")});
    ASSERT_TRUE(wait_for_every_system_started()) << state();
    const auto rec1_lines = [&](int n) { return static_cast<int>(log_of(n).count("\n<REC1> ")); };
    const auto speak_or_fall_silent = [&] { ::kill(static_cast<pid_t>(simulator.processId()), SIGUSR2); };

    speak_or_fall_silent();
    ASSERT_TRUE(wait_until([&] {
        for (int n = 1; n <= system_count; ++n)
            if (rec1_lines(n) < 20)
                return false;
        return true;
    })) << state();
    speak_or_fall_silent();

    // The report of the silenced simulator, one line per Evaluator, comes after the first one.
    std::map<int, int> sent;
    ASSERT_TRUE(wait_until([&] {
        static const QRegularExpression line(QStringLiteral("^COM(\\d+) sent: measurement (\\d+),"), QRegularExpression::MultilineOption);
        sent.clear();
        int reports = 0;
        for (auto it = line.globalMatch(QString::fromUtf8(dir.get(QStringLiteral("simulator.out")))); it.hasNext(); ++reports) {
            const auto m = it.next();
            sent[m.captured(1).toInt()] = m.captured(2).toInt();
        }
        return reports == 2 * system_count;
    })) << state();
    EXPECT_TRUE(wait_until([&] {
        for (int n = 1; n <= system_count; ++n)
            if (rec1_lines(n) != sent[n])
                return false;
        return true;
    })) << state();
    for (int n = 1; n <= system_count; ++n)
        EXPECT_EQ(rec1_lines(n), sent[n]) << "system " << n;
}
