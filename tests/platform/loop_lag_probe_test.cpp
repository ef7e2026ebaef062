#include "platform/loop_lag_probe.h"
#include "platform/run_queue_wait.h"
#include "support/trace_capture.h"
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstring>
#include <thread>

using namespace kestra;

TEST(loop_lag_probe, lateness_against_the_due_time_is_the_lag_and_only_long_ones_are_traced)
{
    test::trace_capture trace;
    loop_lag_probe probe;
    probe.arm(0);
    probe.tick(100);  // on time
    probe.tick(195);  // early: no lag
    probe.tick(345);  // 50 ms late
    probe.tick(745);  // 300 ms late
    probe.tick(845);
    EXPECT_EQ(probe.worst_ms(), 300);
    EXPECT_EQ(probe.worst_last_minute_ms(845), 300);
    EXPECT_EQ(trace.lines, QStringList{QStringLiteral("event loop lag: 300 ms")});
}

TEST(loop_lag_probe, the_last_minute_forgets_what_the_worst_since_start_keeps)
{
    loop_lag_probe probe;
    probe.arm(0);
    probe.tick(1100); // 1000 ms late, in second 1
    qint64 now = 1100;
    for (; now < 61000; now += 100)
        probe.tick(now + 100);
    now += 140;
    probe.tick(now); // 40 ms late, in second 61
    EXPECT_EQ(probe.worst_ms(), 1000);
    EXPECT_EQ(probe.worst_last_minute_ms(now), 40);
    EXPECT_EQ(probe.worst_last_minute_ms(), 40);
    EXPECT_EQ(probe.summary(), QStringLiteral("event loop lag: worst 1000 ms since start, 40 ms in the last minute; "
                                              "the loop's own share: worst 1000 ms since start, 40 ms in the last minute"));
    // A second not seen for a full minute does not come back when its slot is read again.
    EXPECT_EQ(probe.worst_last_minute_ms(now + 61000), 0);
}

TEST(loop_lag_probe, its_timer_sees_a_handler_that_holds_the_loop)
{
    test::trace_capture trace;
    loop_lag_probe probe;
    probe.start();
    // A handler that keeps the loop for 350 ms, as a blocking call would.
    QTimer::singleShot(150, [] { std::this_thread::sleep_for(std::chrono::milliseconds(350)); });
    QEventLoop loop;
    QTimer::singleShot(800, &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    EXPECT_GE(probe.worst_ms(), 200);
    EXPECT_LT(probe.worst_ms(), 800);
    // Sleeping is no wait for a CPU: a handler that blocks is the loop's own lag.
    EXPECT_GE(probe.worst_own_ms(), 200);
    EXPECT_TRUE(trace.lines.filter(QStringLiteral("event loop lag: ")).size() >= 1) << trace.lines.join('\n').toStdString();
}

TEST(loop_lag_probe, its_figure_is_written_with_the_trace_turned_off)
{
    test::trace_capture trace;
    set_trace_enabled(false);
    trace_line(QStringLiteral("not this"));
    trace_figure(loop_lag_probe().summary());
    set_trace_enabled(true);
    EXPECT_EQ(trace.lines, QStringList{QStringLiteral("event loop lag: worst 0 ms since start, 0 ms in the last minute; "
                                                      "the loop's own share: worst 0 ms since start, 0 ms in the last minute")});
}

TEST(loop_lag_probe, waiting_for_a_cpu_is_kept_apart_from_the_loops_own_lag)
{
    struct expiry {
        qint64 at_ms;
        qint64 cpu_wait_ms;
        qint64 own_ms;
    };
    // Each expiry is due 100 ms after the one before.
    const expiry expiries[] = {
        {100, 0, 0},      // on time
        {450, 250, 0},    // 250 ms late, all of it runnable without a CPU (the host took the machine)
        {850, 100, 200},  // 300 ms late, 100 ms of it waiting for a CPU: 200 ms the loop's own
        {1050, 400, 0},   // waited longer than it was late (the wait came before the due time)
        {1150, 0, 0},
    };
    test::trace_capture trace;
    loop_lag_probe probe;
    probe.arm(0);
    qint64 worst_own = 0;
    for (const expiry& e : expiries) {
        probe.tick(e.at_ms, e.cpu_wait_ms);
        worst_own = std::max(worst_own, e.own_ms);
        EXPECT_EQ(probe.worst_own_ms(), worst_own) << "at " << e.at_ms;
    }
    EXPECT_EQ(probe.worst_ms(), 300);
    EXPECT_EQ(probe.worst_own_last_minute_ms(), 200);
    EXPECT_EQ(trace.lines, (QStringList{QStringLiteral("event loop lag: 250 ms, 250 ms of it waiting for a CPU"),
                                        QStringLiteral("event loop lag: 300 ms, 100 ms of it waiting for a CPU")}));
}

TEST(run_queue_wait, reads_the_kernels_waiting_time_and_refuses_what_is_not_that)
{
    struct row {
        const char* text;
        std::optional<qint64> ms;
    };
    const row rows[] = {
        {"205158258 138017297 1269\n", 138},
        {"0 0 1\n", 0},
        {"12 999999 3", 0},
        {"", std::nullopt},
        {"205158258\n", std::nullopt},
        {"205158258 x17297 12\n", std::nullopt},
        {"205158258 -5 12\n", std::nullopt},
    };
    for (const row& r : rows)
        EXPECT_EQ(run_queue_wait::parse_waiting_ms(r.text, qsizetype(std::strlen(r.text))), r.ms) << r.text;
#ifdef __linux__
    EXPECT_TRUE(run_queue_wait().total_ms().has_value()) << "this kernel keeps per-thread scheduler statistics";
#endif
}
