// Six simulated Evaluators play every scenario in turn while the headless station keeps its
// alarm journal. The simulator records each change its lines carried (new status words in a
// frame that left whole, falling silent, speaking again); from those alone the test works out
// which alarm state changes the station must have made, and holds the journal against them:
// nothing missing, nothing extra.
//
// KESTRA_ALARM_E2E_SECONDS sets the length of the run (default 90; 600 for the ten minutes an
// engine room would want to see).
#include "link/status_conditions.h"
#include "sim_scenario.h"
#include "simulated_station.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <map>

using namespace kestra;
using namespace kestra::test;

namespace {

constexpr int evaluators = 6;
constexpr int segment_s = 30;

using alarm_key = std::pair<int, QString>; // system, alarm id
using state_lists = std::map<alarm_key, QStringList>;

int run_seconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("KESTRA_ALARM_E2E_SECONDS", &ok);
    return ok && s >= segment_s ? s : 90;
}

// What the station must make of the recorded changes: each alarm starts normal; without an
// acknowledgement its condition coming makes it active-unacknowledged and going makes it
// cleared-unacknowledged.
struct expected_alarms {
    state_lists states;
    std::map<int, std::map<QString, bool>> active;
    int lines = 0;

    void set(int system, const QString& id, bool on)
    {
        bool& was = active[system][id];
        if (was == on)
            return;
        was = on;
        states[{system, id}] << (on ? QStringLiteral("active-unacknowledged") : QStringLiteral("cleared-unacknowledged"));
    }
    void read(const QByteArray& changes)
    {
        for (const QByteArray& raw : changes.split('\n')) {
            const QList<QByteArray> f = raw.trimmed().split(' ');
            if (f.size() < 3 || !f[1].startsWith("COM"))
                continue;
            ++lines;
            const int system = f[1].mid(3).toInt();
            if (f[2] == "silent" || f[2] == "speaking") {
                set(system, QString::fromLatin1(link_lost_alarm_id), f[2] == "silent");
            } else if (f[2] == "words" && f.size() == 5) {
                const int w1 = f[3].toInt(nullptr, 16);
                const int w2 = f[4].toInt(nullptr, 16);
                for (const status_condition& c : status_conditions())
                    set(system, QString::fromLatin1(c.alarm_id), c.active(w1, w2));
            }
        }
    }
};

// The journal's rows in the order they were written, per alarm; through Debian's sqlite3.
state_lists journal_states(const QString& path, QString* error)
{
    QProcess q;
    q.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-separator"), QStringLiteral("|"), path,
                                        QStringLiteral("SELECT system, alarm_id, state FROM alarm_journal ORDER BY id")});
    state_lists out;
    if (!q.waitForFinished(30000) || q.exitCode() != 0) {
        *error = QString::fromLocal8Bit(q.readAllStandardError());
        return out;
    }
    for (const QByteArray& line : q.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split('|');
        if (f.size() == 3)
            out[{f[0].toInt(), QString::fromLatin1(f[1])}] << QString::fromLatin1(f[2]);
    }
    return out;
}

struct alarm_transitions_end_to_end : simulated_station {};

TEST_F(alarm_transitions_end_to_end, the_journal_holds_exactly_the_transitions_the_scenarios_produce)
{
    const int seconds = run_seconds();
    const QString changes = dir.file(QStringLiteral("status-changes.txt"));
    // Each line behind a link of its own: while a line is unplugged, and after the simulator
    // ended, the station cannot reopen a pseudo-terminal number that another program took since.
    QStringList options{QStringLiteral("--status-changes"), changes, QStringLiteral("--scenario"), QStringLiteral("normal")};
    for (int k = 1; k <= evaluators; ++k)
        options << QStringLiteral("--link") << dir.file(QStringLiteral("eva%1").arg(k));
    start(options, evaluators);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_until([&] {
        const QByteArray ev = events();
        for (int n = 1; n <= evaluators; ++n)
            if (!ev.contains(";SRE " + QByteArray::number(n) + " Measure started \r\n"))
                return false;
        return true;
    })) << state();

    // Every scenario but the quiet one, six at a time, each for a segment of its minute.
    QStringList names;
    for (const sim::scenario_info& s : sim::scenarios())
        if (s.value != sim::scenario::normal)
            names << QString::fromLatin1(s.name);
    QElapsedTimer run;
    run.start();
    for (int segment = 0; segment * segment_s < seconds; ++segment) {
        for (int k = 1; k <= evaluators; ++k) {
            const QString name = names[(segment * evaluators + k - 1) % names.size()];
            simulator.write((name + QLatin1Char(' ') + QString::number(k) + QLatin1Char('\n')).toLatin1());
        }
        // Nothing here runs an event loop that would hand the bytes over.
        ASSERT_TRUE(simulator.waitForBytesWritten(5000));
        const qint64 until = qint64(segment + 1) * segment_s * 1000;
        ASSERT_TRUE(wait_until([&] { return run.elapsed() >= until; }, segment_s * 1000 + 5000)) << state();
    }
    // The lines close with the simulator: every system is lost once more, three seconds later.
    simulator.write("normal all\n");
    ASSERT_TRUE(simulator.waitForBytesWritten(5000));
    QElapsedTimer settle;
    settle.start();
    wait_until([&] { return settle.elapsed() >= 3000; });
    simulator.terminate();
    ASSERT_TRUE(simulator.waitForFinished(10000));
    settle.restart();
    wait_until([&] { return settle.elapsed() >= 6000; });
    logger.terminate();
    ASSERT_TRUE(logger.waitForFinished(15000));

    expected_alarms expected;
    QFile recorded(changes);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << changes.toStdString();
    const QByteArray recorded_lines = recorded.readAll();
    expected.read(recorded_lines);
    QString error;
    const state_lists journal = journal_states(dir.file(QStringLiteral("alarm_journal.db")), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // Per alarm, the journal's list against the expected one: the common beginning matched, the
    // rest of either side missing or extra.
    int total_expected = 0;
    int total_journal = 0;
    int missing = 0;
    int extra = 0;
    QStringList differences;
    std::map<alarm_key, bool> keys;
    for (const auto& [key, list] : expected.states)
        keys[key] = true;
    for (const auto& [key, list] : journal)
        keys[key] = true;
    for (const auto& [key, unused] : keys) {
        const QStringList want = expected.states.count(key) ? expected.states.at(key) : QStringList();
        const QStringList got = journal.count(key) ? journal.at(key) : QStringList();
        total_expected += int(want.size());
        total_journal += int(got.size());
        qsizetype same = 0;
        while (same < want.size() && same < got.size() && want[same] == got[same])
            ++same;
        missing += int(want.size() - same);
        extra += int(got.size() - same);
        if (want != got) {
            differences << QStringLiteral("system %1 %2: expected [%3], journal [%4]; its line carried:")
                               .arg(key.first)
                               .arg(key.second, want.join(QStringLiteral(", ")), got.join(QStringLiteral(", ")));
            for (const QByteArray& line : recorded_lines.split('\n'))
                if (line.contains(" COM" + QByteArray::number(key.first) + ' '))
                    differences << QStringLiteral("  ") + QString::fromLatin1(line);
        }
    }
    RecordProperty("run_seconds", seconds);
    RecordProperty("status_changes", expected.lines);
    RecordProperty("expected_transitions", total_expected);
    RecordProperty("journal_transitions", total_journal);
    std::printf("alarm transitions over %d s on %d Evaluators: %d line changes recorded, %d transitions expected, "
                "%d in the journal, %d missing, %d extra\n",
                seconds, evaluators, expected.lines, total_expected, total_journal, missing, extra);
    EXPECT_GT(total_expected, 2 * evaluators) << "the scenarios raised alarms";
    EXPECT_EQ(missing, 0) << differences.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(extra, 0) << differences.join(QLatin1Char('\n')).toStdString();
}

} // namespace
