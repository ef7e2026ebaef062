// Simulated Evaluators -> the headless station -> an independent Modbus TCP server: every kind of
// data of both systems arrives in its registers at REGBase + 110 * s.
#include "support/libmodbus_server.h"
#include "support/temp_workdir.h"
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using kestra::test::crlf_lines;
using kestra::test::libmodbus_server;
using kestra::test::temp_workdir;

namespace {

// System s's block starts at reg_base + 110 * s: 1000 for system 1 and 1110 for system 2.
constexpr int reg_base = 1000;

struct modbus_end_to_end : ::testing::Test {
    temp_workdir dir;
    libmodbus_server server;
    QProcess simulator;
    QProcess station;

    // Kills whichever process still runs, so a failed assertion leaves no simulator or station
    // behind; each gets up to 5 s to end.
    void TearDown() override
    {
        for (QProcess* p : {&station, &simulator}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Real processes and a real socket: poll with a deadline that only bounds a failure.
    template <typename Pred>
    static bool wait_for(Pred done, int max_ms)
    {
        // Returns true as soon as done() holds and false once max_ms has passed, checking every 50
        // ms.
        QDeadlineTimer deadline(max_ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    uint16_t reg(int address) const { return server.registers(address, 1).at(0); }
};

} // namespace

TEST_F(modbus_end_to_end, both_systems_reach_their_registers)
{
    ASSERT_TRUE(server.ok());
    const QByteArray ini = "[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 1\ncomport 2= 2\nupd_periode= 250\n"
                           "location 1=Engine1\nlocation 2=Engine2\nautostart=1\nIPAdr=127.0.0.1\nIPPort="
        + QByteArray::number(server.port()) + "\nREGBase= " + QByteArray::number(reg_base)
        + "\nIPAutoC= 1\nIPenaTRS= 1\nIPpolar= 1\nIPsysstat= 1\nIPRefresh= 2\n";
    dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(ini.constData()));

    simulator.start(QStringLiteral(KESTRA_EVALUATOR_SIM_PATH),
                    {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--ini"), dir.file(QStringLiteral("Kestra-Logger.ini"))});
    ASSERT_TRUE(simulator.waitForStarted(10000));
    // The simulator writes its COM entries into the ini file; the station starts only after at
    // least two are there, so it reads the file with them.
    ASSERT_TRUE(wait_for([&] { return dir.get(QStringLiteral("Kestra-Logger.ini")).count("COM") >= 2; }, 15000));

    station.setWorkingDirectory(dir.path());
    station.start(QStringLiteral(KESTRA_LOGGER_PATH), {QStringLiteral("--headless"), QStringLiteral("--no-trace")});
    ASSERT_TRUE(station.waitForStarted(10000));

    // Each part begins with the sensor number; the per-cylinder parts follow the first complete
    // curves, which take a few engine cycles.
    const auto all_parts_arrived = [&] {
        for (int s = 0; s < 2; ++s) {
            // b is system s's block base, so s = 1 gives 1110.
            const int b = reg_base + 110 * s;
            // The parts start at offsets 0, 6, 10 and 60, and each holds the sensor number s + 1
            // once it has been written.
            for (int first : {b, b + 6, b + 10, b + 60})
                if (reg(first) != s + 1)
                    return false;
            // Parts sent before the first parameter set carry no cylinders yet.
            if (reg(b + 11) == 0 || reg(b + 61) == 0 || reg(b + 12) == 0)
                return false;
        }
        return true;
    };
    // Allows up to 60 s; on failure, the message shows system 1's four part registers.
    ASSERT_TRUE(wait_for(all_parts_arrived, 60000)) << "registers at REGBase: " << reg(reg_base) << " " << reg(reg_base + 6)
                                                    << " " << reg(reg_base + 10) << " " << reg(reg_base + 60);

    for (int s = 0; s < 2; ++s) {
        const int b = reg_base + 110 * s;
        const int speed = reg(b + 2);
        EXPECT_GT(speed, 100) << "system " << s + 1 << " speed in rpm";
        EXPECT_LT(speed, 2000);
        const int cylinders = reg(b + 11);
        // The simulated engines have 6 or 12 cylinders, and the count at b + 61 must match the one
        // at b + 11.
        EXPECT_TRUE(cylinders == 6 || cylinders == 12) << cylinders;
        EXPECT_EQ(reg(b + 61), cylinders);
        // Cylinder speeds follow at b + 12 up to b + 11 + cylinders, and each must be above 100.
        for (int c = 0; c < cylinders; ++c)
            EXPECT_GT(reg(b + 12 + c), 100) << "system " << s + 1 << " cylinder " << c + 1 << " speed";
        EXPECT_EQ(reg(b + 9), 0) << "the gap register is never written";
    }

    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    // SIGTERM must end the station within 10 s with exit code 0.
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitCode(), 0);
}
