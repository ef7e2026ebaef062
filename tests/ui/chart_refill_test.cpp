// A restarted station's charts: the samples of the earlier run come back from its logs, before
// the live ones, and a live sample taken while the logs are still read is kept in its place.
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_prompts.h"
#include "support/six_cylinder_parameters.h"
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
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(9, 0, 0))};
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
    static int64_t ms(int day, int hour, int minute, int second)
    {
        return QDateTime(QDate(2019, 6, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
    }
};

} // namespace

TEST_F(restart_fixture, the_chart_of_a_restarted_station_holds_the_earlier_run_before_its_live_samples)
{
    {
        // The earlier run: a day-old record (out of the 24 h), two of this morning.
        at(24, 13, 0, 0);
        std::unique_ptr<station> first = make_station();
        first->start_up();
        first->control().start_channel(0);
        ports[0]->receive(six_cylinder_parameter_frame());
        ports[0]->receive(measurement(10, 700));
        at(25, 9, 0, 1);
        ports[0]->receive(measurement(41, 710));
        at(25, 9, 30, 0);
        ports[0]->receive(measurement(42, 720));
        first->request_close(true);
    }

    at(25, 14, 3, 27);
    std::unique_ptr<station> st = make_station();
    main_window window(*st);
    st->start_up({nullptr, [&window] { window.set_up_panels(); }, nullptr});
    st->control().start_channel(0);
    ports[0]->receive(six_cylinder_parameter_frame());
    ports[0]->receive(measurement(50, 730));
    window.refill_charts();
    // A refresh while the logs are read: its sample waits for the old ones.
    st->chart_refresh_tick();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.refill()->finished(); }, 10000));

    const ui::trend_history& h = window.panel(0).chart()->history();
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
