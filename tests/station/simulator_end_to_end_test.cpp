// The real serial path end to end: the Evaluator simulator on a pseudo-terminal, the station's
// QSerialPort on the other side, frames decoded into the record, the restart command answered.
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "station/station.h"
#include "support/await_io.h"
#include "support/recording_link_sinks.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

QString simulator_path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/evaluator_sim/kestra-evaluator-sim");
}

} // namespace

TEST(simulator_end_to_end, frames_reach_the_record_and_the_restart_command_reaches_the_evaluator)
{
    if (!QFileInfo(simulator_path()).isExecutable())
        GTEST_SKIP() << "kestra-evaluator-sim not built";
    temp_workdir dir;
    dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines("[Kestra-Logger]\nmax_sensors= 1\ncomport 1= 1\nlocation 1=Engine 1\n"));
    QProcess sim;
    QByteArray sim_out;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] { sim_out += sim.readAllStandardOutput(); });
    // One simulated Evaluator is started on a link in the temporary directory. It reads the same
    // ini file and runs for 60 s, long enough for every wait below.
    sim.start(simulator_path(), {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--link"),
                                 dir.file(QStringLiteral("ttyEVA1")), QStringLiteral("--ini"),
                                 dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("--duration"),
                                 QStringLiteral("60")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // The simulator's output must mention COM1= before the station opens its port. Opening earlier
    // would find no link.
    ASSERT_TRUE(await_io([&] { return sim_out.contains("COM1="); }, 5000)) << sim_out.constData();

    manual_clock clk;
    recording_prompts prompts;
    recording_curve_evaluation curves;
    // The station reads the ini from the temporary directory through start_up, so com_ports[0] is
    // 1 from "comport 1= 1".
    station st(dir.path(), clk, prompts);
    st.start_up();
    st.link().set_curve_evaluation(&curves);
    ASSERT_EQ(st.globals().com_ports[0], 1);
    // The channel is marked started before open_port, which returns 0 on success. The watchdog is
    // then armed for channel 0.
    st.globals().channel_started[0] = true;
    ASSERT_EQ(st.open_port(0), 0);
    st.arm_watchdog(0);

    const sensor_channel& ch = st.channels().at(0);
    // The parameter set comes every 5 s; measurement, curves and status meanwhile.
    EXPECT_TRUE(await_io([&] { return ch.params_loaded && ch.status_received && ch.speed > 0 && curves.calls.size() >= 2; }, 15000));
    EXPECT_EQ(ch.NUMZYL, 6);
    EXPECT_EQ(ch.ENGINETYPE, 4);
    EXPECT_EQ(ch.EVASNR, QStringLiteral("EV210401"));
    EXPECT_NEAR(ch.speed, 720, 10);
    EXPECT_GT(ch.tsignal, 10);
    EXPECT_EQ(ch.evaluator_mode, 1);
    EXPECT_TRUE(st.panels().at(0).LED_Rdy);
    EXPECT_EQ(st.panels().at(0).speed_gauge.scale_max, 1400);
    EXPECT_TRUE(ch.connected);
    EXPECT_TRUE(st.watchdog_armed(0));

    trace_capture trace;
    st.send_command(":8009", 0);
    EXPECT_TRUE(await_io([&] { return sim_out.contains("COM1 <- :80092f  (alarm inhibit restarted"); }, 5000))
        << sim_out.constData();
    // The inhibit state, the panel label and the status text are checked only after the
    // simulator's answer has been decoded.
    EXPECT_TRUE(await_io([&] { return ch.inhibit_state == 1; }, 5000));
    EXPECT_TRUE(st.panels().at(0).Lbl_alminhibit_visible);
    EXPECT_TRUE(st.status().text().contains(QStringLiteral(" SRE 1 Alarm Inhibit ON\r\n")));
    // The trace is captured only from the command onwards, so an LRC error on the reply would show
    // here.
    EXPECT_FALSE(trace.lines.contains(QStringLiteral("LRC Error")));

    // The simulator ends: the line goes away and the station waits to reopen it.
    sim.terminate();
    // Once the simulator has finished, the station must mark port 0 for reopening and have closed
    // it.
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_TRUE(await_io([&] { return st.reopen_pending(0); }, 5000));
    EXPECT_FALSE(st.port(0).is_open());
}
