// A recorded engine played back: the log the station wrote from the simulated Evaluators goes
// back through the simulator's replay into a new station, and that station writes the same
// records and curves, in the same order.
#include "simulated_station.h"
#include <QDir>
#include <csignal>

using kestra::test::simulated_station;

namespace {

// The record lines of a log without their times: "REC1 41 720 252 37 12", "REC2 ...".
QList<QByteArray> records_of(const QByteArray& log)
{
    QList<QByteArray> out;
    for (const QByteArray& line : log.split('\n')) {
        if (!line.startsWith("<REC"))
            continue;
        // "<RECn> HH:MM:SS values </RECn>\r"
        out << line.mid(1, 4) + line.mid(15, line.indexOf(" </REC") - 15);
    }
    return out;
}

qsizetype count_of(const QList<QByteArray>& records, const char* kind)
{
    return std::count_if(records.begin(), records.end(), [kind](const QByteArray& r) { return r.startsWith(kind); });
}

using replay = simulated_station;

} // namespace

TEST_F(replay, a_log_recorded_from_the_simulator_replays_into_a_log_with_the_same_records)
{
    // The recording: a few seconds of simulated Evaluators at full line, from their first frame.
    start({QStringLiteral("--silent")});
    ASSERT_TRUE(wait_for_every_system_started()) << state();
    ::kill(static_cast<pid_t>(simulator.processId()), SIGUSR2);
    ASSERT_TRUE(wait_until([&] {
        const QList<QByteArray> r = records_of(log_of(1));
        return count_of(r, "REC1") >= 30 && count_of(r, "REC2") >= 3 && count_of(r, "REC3") >= 3;
    })) << state();
    signal_station(SIGTERM);
    simulator.terminate();
    ASSERT_TRUE(simulator.waitForFinished(5000));
    const QByteArray recorded = log_of(1);
    const QList<QByteArray> recorded_records = records_of(recorded);
    dir.put(QStringLiteral("recorded.xlg"), recorded);
    for (const QString& sub : {QStringLiteral("Engine 1"), QStringLiteral("Engine 2"), QStringLiteral("Engine 3"),
                               QStringLiteral("events")})
        ASSERT_TRUE(QDir(dir.file(sub)).removeRecursively());

    // The replay into a fresh station, ten times the recorded pace as far as the line allows.
    start({QStringLiteral("--replay"), dir.file(QStringLiteral("recorded.xlg")), QStringLiteral("--speed"),
           QStringLiteral("10"), QStringLiteral("--silent")});
    ASSERT_TRUE(wait_for_every_system_started()) << state();
    ::kill(static_cast<pid_t>(simulator.processId()), SIGUSR2);
    ASSERT_TRUE(wait_until([&] {
        return dir.get(QStringLiteral("simulator.out")).contains("COM1 replay of ")
            && records_of(log_of(1)).size() >= recorded_records.size();
    })) << state();
    signal_station(SIGTERM);

    const QList<QByteArray> replayed_records = records_of(log_of(1));
    EXPECT_EQ(replayed_records.size(), recorded_records.size()) << state();
    EXPECT_TRUE(replayed_records == recorded_records) << state();
    // The parameter set came from the header: the new header says what the old one said.
    const auto header_of = [](const QByteArray& log) {
        const QByteArray h = log.left(log.indexOf("</PARAMETER>"));
        return h.mid(h.indexOf("<ENGINETYPE>"));
    };
    EXPECT_EQ(header_of(log_of(1)), header_of(recorded)) << state();
}
