// A simulated Evaluator unplugged and plugged in again by a trainer, with the station running:
// the settings name the simulator's fixed link, so the station finds the Evaluator again on
// whatever pseudo-terminal it comes back.
#include "simulated_station.h"
#include "support/pty_pair.h"
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <vector>

using kestra::test::pty_pair;
using kestra::test::simulated_station;

namespace {

using simulator_replug = simulated_station;

int rec1_lines(const QByteArray& log) { return static_cast<int>(log.count("\n<REC1> ")); }

// Whether the process has the device open.
bool holds(qint64 pid, const QString& device)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device)
            return true;
    return false;
}

} // namespace

TEST_F(simulator_replug, the_station_finds_a_replugged_evaluator_again_by_its_link)
{
    QStringList links;
    for (int n = 1; n <= system_count; ++n)
        links << QStringLiteral("--link") << dir.file(QStringLiteral("eva%1").arg(n));
    start(links);
    const QString link = dir.file(QStringLiteral("eva1"));
    ASSERT_TRUE(dir.get(QStringLiteral("Kestra-Logger.ini")).contains(("COM1=" + link + "\r\n").toUtf8())) << state();
    ASSERT_TRUE(wait_for_every_system_logging()) << state();
    const QString first_pty = QFileInfo(link).symLinkTarget();
    ASSERT_TRUE(holds(logger.processId(), first_pty)) << first_pty.toStdString();

    // The polls do not spin an event loop: each command is written out before the next poll.
    const auto type = [&](const char* line) {
        simulator.write(line);
        ASSERT_TRUE(simulator.waitForBytesWritten(5000));
    };
    type("unplug 1\n");
    ASSERT_TRUE(wait_until([&] { return standard_output().contains(" Evaluator 1 not connected"); })) << state();
    // Once the station let go of it, something else takes the pseudo-terminal number the
    // Evaluator had (new ones get the lowest free number), so it surely comes back on another.
    ASSERT_TRUE(wait_until([&] { return !holds(logger.processId(), first_pty); })) << state();
    std::vector<std::unique_ptr<pty_pair>> other_users;
    while (!QFileInfo::exists(first_pty) && other_users.size() < 64)
        other_users.push_back(std::make_unique<pty_pair>());
    type("replug 1\n");
    ASSERT_TRUE(wait_until([&] { return dir.get(QStringLiteral("simulator.out")).contains("COM1 back on /dev/pts/"); }))
        << state();
    const QString second_pty = QFileInfo(link).symLinkTarget();
    EXPECT_NE(second_pty, first_pty);
    EXPECT_TRUE(second_pty.startsWith(QLatin1String("/dev/pts/"))) << second_pty.toStdString();

    const int logged_before = rec1_lines(log_of(1));
    EXPECT_TRUE(wait_until([&] {
        const QByteArray out = standard_output();
        return out.indexOf(" Evaluator 1 connected", out.indexOf(" Evaluator 1 not connected")) >= 0
            && rec1_lines(log_of(1)) > logged_before + 10;
    })) << state();
}
