// A restarted station's charts: the samples of the earlier run come back from its logs, before
// the live ones, and a live sample taken while the logs are still read is kept in its place.
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_prompts.h"
#include "support/six_cylinder_parameters.h"
#include "support/stepping_clock.h"
#include "support/temp_workdir.h"
#include "ui/main/chart_refill.h"
#include "ui/main/main_window.h"
#include "ui/main/sensor_panel.h"
#include "ui/widgets/trend_chart.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

QByteArray measurement(int tsignal, int speed)
{
    const QByteArray body = ":01" + hex4(32768 + tsignal * 10) + hex4(speed * 10);
    return body + compute_lrc(body) + "\r\n";
}

struct restart_fixture : ::testing::Test {
    temp_workdir dir;
    stepping_clock clk{QDateTime(QDate(2019, 6, 25), QTime(9, 0, 0))};
    recording_prompts prompts;
    std::array<fake_serial_port*, channel_count> ports{};

    void SetUp() override
    {
        dir.put(QStringLiteral("Kestra-Logger.ini"),
                crlf_lines("[Kestra-Logger]\nmax_sensors= 1\ncomport 1= 3\nupd_periode= 250\nlocation 1=Engine 1\n")
                    + QStringLiteral("logpath 1=%1/\r\n").arg(dir.path()).toUtf8());
    }
    std::unique_ptr<station> make_station()
    {
        return std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
            auto p = std::make_unique<fake_serial_port>();
            ports[static_cast<size_t>(slot)] = p.get();
            return p;
        });
    }
    void at(int day, int hour, int minute, int second) { clk.set(QDateTime(QDate(2019, 6, day), QTime(hour, minute, second))); }
    struct timed_line {
        int day, hour, minute, second;
        int tsignal, speed;
    };
    // An earlier run of the station that logged these measurements, starting at the first.
    void earlier_run(std::initializer_list<timed_line> lines)
    {
        const timed_line& first_line = *lines.begin();
        at(first_line.day, first_line.hour, first_line.minute, first_line.second);
        std::unique_ptr<station> first = make_station();
        first->start_up();
        first->control().start_channel(0);
        ports[0]->receive(six_cylinder_parameter_frame());
        for (const timed_line& l : lines) {
            at(l.day, l.hour, l.minute, l.second);
            ports[0]->receive(measurement(l.tsignal, l.speed));
        }
        first->request_close(true);
    }
    // The station with its window up and system 1 started. The tests take every refresh
    // themselves: the chart timer would add one whenever reading the logs outlasts its period (a
    // busy machine, the sanitizers).
    void start_with_window(station& st, main_window& window)
    {
        st.start_up({nullptr, [&window] { window.set_up_panels(); }, nullptr});
        st.control().start_channel(0);
        ports[0]->receive(six_cylinder_parameter_frame());
        st.stop_chart_timer();
    }
    // The refill, with a refresh while the logs are read: its sample waits for the old ones.
    static bool refill_with_a_refresh(station& st, main_window& window)
    {
        window.refill_charts();
        st.chart_refresh_tick();
        return QTest::qWaitFor([&window] { return window.refill()->finished(); }, 10000);
    }
    static int64_t ms(int day, int hour, int minute, int second)
    {
        return QDateTime(QDate(2019, 6, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
    }
};

} // namespace

TEST_F(restart_fixture, the_chart_of_a_restarted_station_holds_the_earlier_run_before_its_live_samples)
{
    // The earlier run: a day-old record (out of the 24 h), two of this morning.
    earlier_run({{24, 13, 0, 0, 10, 700}, {25, 9, 0, 1, 41, 710}, {25, 9, 30, 0, 42, 720}});

    at(25, 14, 3, 27);
    std::unique_ptr<station> st = make_station();
    main_window window(*st);
    start_with_window(*st, window);
    ports[0]->receive(measurement(50, 730));
    ASSERT_TRUE(refill_with_a_refresh(*st, window));

    const trend_history& h = window.panel(0).chart()->history();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h.time_at(0), ms(25, 9, 0, 1));
    EXPECT_EQ(h.value_at(0, 0), 41);
    EXPECT_EQ(h.value_at(0, 1), 71) << "speed over the RPM /10 band of overspeed 828";
    EXPECT_EQ(h.time_at(1), ms(25, 9, 30, 0));
    EXPECT_EQ(h.value_at(1, 0), 42);
    EXPECT_EQ(h.time_at(2), ms(25, 14, 3, 27));
    EXPECT_EQ(h.value_at(2, 0), 50);

    // Once refilled, the live samples go straight onto the chart.
    at(25, 14, 3, 28);
    st->chart_refresh_tick();
    EXPECT_EQ(h.size(), 4u);
    EXPECT_EQ(h.time_at(3), ms(25, 14, 3, 28));
}

// The clock set back an hour while the charts scroll: what was drawn moves back with it, the
// samples after the step follow on, and none is lost or squeezed into the last one's column.
// A step forward moves them ahead the same way.
TEST_F(restart_fixture, the_charts_follow_a_step_of_the_clock)
{
    std::unique_ptr<station> st = make_station();
    main_window window(*st);
    start_with_window(*st, window);
    const trend_history& h = window.panel(0).chart()->history();
    const auto refresh_for = [&](int samples) {
        for (int i = 0; i < samples; ++i) {
            clk.advance_ms(250);
            st->chart_refresh_tick();
        }
    };
    refresh_for(4);
    const int64_t before_step = h.time_at(3);
    for (const qint64 step_ms : {-3'600'000LL, 86'400'000LL}) {
        const size_t had = h.size();
        clk.step_wall_ms(step_ms);
        refresh_for(4);
        ASSERT_EQ(h.size(), had + 4);
        for (size_t i = 1; i < h.size(); ++i)
            EXPECT_EQ(h.time_at(i) - h.time_at(i - 1), 250) << i << " after a step of " << step_ms;
        EXPECT_EQ(h.time_at(h.size() - 1), clk.now().toMSecsSinceEpoch());
    }
    EXPECT_EQ(h.time_at(3), before_step - 3'600'000 + 86'400'000);
    EXPECT_EQ(st->status().text().count(QStringLiteral("clock set back by 1 h 0 min 0 s")), 1);
    EXPECT_EQ(st->status().text().count(QStringLiteral("clock set forward by 1 day 0 h 0 min 0 s")), 1);
}

// The earlier run's clock was set back an hour while it logged: its log holds 9:00..9:59 twice,
// and the refilled chart holds both passes in the order they were written, before the live one.
TEST_F(restart_fixture, a_refilled_chart_keeps_both_passes_of_a_repeated_hour_in_order)
{
    earlier_run({{25, 9, 0, 1, 41, 700}, {25, 9, 30, 0, 42, 700}, {25, 9, 59, 50, 43, 700},
                 {25, 9, 0, 10, 44, 700}, {25, 9, 30, 0, 45, 700}});
    at(25, 14, 3, 27);
    std::unique_ptr<station> st = make_station();
    main_window window(*st);
    start_with_window(*st, window);
    ASSERT_TRUE(refill_with_a_refresh(*st, window));

    const trend_history& h = window.panel(0).chart()->history();
    std::string seen;
    for (size_t i = 0; i < h.size(); ++i)
        seen += std::to_string(h.time_at(i)) + ":" + std::to_string(h.value_at(i, 0)) + " ";
    ASSERT_EQ(h.size(), 6u) << seen;
    for (size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h.value_at(i, 0), i < 5 ? 41 + static_cast<int>(i) : 0) << i;
        if (i > 0) {
            EXPECT_LT(h.time_at(i - 1), h.time_at(i)) << i;
        }
    }
    EXPECT_EQ(h.time_at(3), ms(25, 9, 0, 10));
}

// The clock set back an hour while the logs are still being read: the old samples handed over
// afterwards move with the chart as the live ones do, so the live sample still comes last.
TEST_F(restart_fixture, a_step_while_the_logs_are_read_moves_what_is_still_to_come)
{
    earlier_run({{25, 9, 0, 1, 41, 700}, {25, 9, 30, 0, 42, 700}});
    at(25, 14, 3, 27);
    std::unique_ptr<station> st = make_station();
    main_window window(*st);
    start_with_window(*st, window);
    window.refill_charts();
    // Nothing read is handed over before the event loop runs.
    clk.step_wall_ms(-3'600'000);
    st->clock_check_tick();
    st->chart_refresh_tick();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.refill()->finished(); }, 10000));

    const trend_history& h = window.panel(0).chart()->history();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h.time_at(0), ms(25, 8, 0, 1));
    EXPECT_EQ(h.time_at(1), ms(25, 8, 30, 0));
    EXPECT_EQ(h.time_at(2), ms(25, 13, 3, 27));
}
