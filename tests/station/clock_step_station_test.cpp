// The station's own judge of the wall clock, and the retention it keeps from the clock's word
// alone: steps are said, and old logs go at start-up and once a day whether or not anything logs.
#include "whole_station.h"
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {
QStringList status_lines(station& st) { return st.status().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
constexpr qint64 day_ms = 86'400'000;
} // namespace

TEST_F(whole_station, a_step_of_the_clock_is_a_status_line_and_an_event_a_slow_correction_is_not)
{
    make(two_systems);
    struct move {
        qint64 step_ms;
        const char* said; // nullptr: nothing
    };
    const move moves[] = {{2000, nullptr}, {-3'600'000, "clock set back by 1 h 0 min 0 s"},
                          {60 * day_ms + 7000, "clock set forward by 60 days 0 h 0 min 7 s"}};
    for (const move& m : moves) {
        const qsizetype lines_before = status_lines(*st).size();
        const qsizetype events_before = events().size();
        clk.step_wall_ms(m.step_ms);
        clk.advance_ms(station::clock_check_ms);
        st->clock_check_tick();
        if (!m.said) {
            EXPECT_EQ(status_lines(*st).size(), lines_before);
            continue;
        }
        ASSERT_EQ(status_lines(*st).size(), lines_before + 1);
        EXPECT_TRUE(status_lines(*st).back().endsWith(QString::fromLatin1(m.said))) << status_lines(*st).back().toStdString();
        ASSERT_EQ(events().size(), events_before + 1);
        EXPECT_TRUE(events().back().contains(QString::fromLatin1(m.said))) << events().back().toStdString();
    }
}

// A station switched off at night still removes its old logs: at start-up, and then from the
// daily tick, with no channel started. One day a run, the newest log kept.
TEST_F(whole_station, retention_runs_at_start_up_and_once_a_day_without_logging)
{
    for (const char* name : {"Engine1/20190601Or_Engine1.xlg", "Engine1/20190602Or_Engine1.xlg",
                             "Engine1/20190610Or_Engine1.xlg", "Engine2/20190601Or_Engine2.xlg"}) {
        QDir(dir.path()).mkpath(QString::fromLatin1(name).section(QLatin1Char('/'), 0, 0));
        dir.put(QString::fromLatin1(name), "x\r\n");
    }
    make((std::string(two_systems) + "[Storage]\nkeep_days=5\n").c_str());
    EXPECT_FALSE(dir.exists(QStringLiteral("Engine1/20190601Or_Engine1.xlg")));
    EXPECT_TRUE(dir.exists(QStringLiteral("Engine1/20190602Or_Engine1.xlg")));
    EXPECT_TRUE(dir.exists(QStringLiteral("Engine2/20190601Or_Engine2.xlg"))) << "the newest log of its system";
    clk.advance_ms(day_ms);
    st->retention_tick();
    EXPECT_FALSE(dir.exists(QStringLiteral("Engine1/20190602Or_Engine1.xlg")));
    EXPECT_TRUE(dir.exists(QStringLiteral("Engine1/20190610Or_Engine1.xlg")));
}

// Systems without a location share their log path, each its own files: retention takes each
// system's old logs and keeps each system's newest.
TEST_F(whole_station, retention_of_systems_without_location_goes_by_their_own_files)
{
    QDir(dir.path()).mkpath(QStringLiteral("logs"));
    for (const char* name : {"logs/20190601Or_Sensor1.xlg", "logs/20190610Or_Sensor1.xlg", "logs/20190601Or_Sensor2.xlg"})
        dir.put(QString::fromLatin1(name), "x\r\n");
    make("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\neventfile_ena= 1\nevtpath=ev/\n"
         "logpath 1=logs/\nlogpath 2=logs/\n[Storage]\nkeep_days=5\n");
    EXPECT_FALSE(dir.exists(QStringLiteral("logs/20190601Or_Sensor1.xlg")));
    EXPECT_TRUE(dir.exists(QStringLiteral("logs/20190610Or_Sensor1.xlg")));
    EXPECT_TRUE(dir.exists(QStringLiteral("logs/20190601Or_Sensor2.xlg"))) << "the newest log of its system";
}

// The clock set two months ahead in the middle of a run: nothing is removed, and the hold is said
// once as a status line.
TEST_F(whole_station, a_clock_set_ahead_removes_no_log)
{
    for (const char* name : {"Engine1/20190621Or_Engine1.xlg", "Engine1/20190623Or_Engine1.xlg",
                             "Engine1/20190625Or_Engine1.xlg"}) {
        QDir(dir.path()).mkpath(QStringLiteral("Engine1"));
        dir.put(QString::fromLatin1(name), "x\r\n");
    }
    make((std::string(two_systems) + "[Storage]\nkeep_days=30\n").c_str());
    clk.step_wall_ms(60 * day_ms);
    for (int day = 0; day < 3; ++day) {
        st->retention_tick();
        clk.advance_ms(day_ms);
    }
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Engine1"))).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(status_lines(*st).filter(QStringLiteral("the clock was set forward")).size(), 1);
    EXPECT_EQ(status_lines(*st).filter(QStringLiteral("clock set forward by 60 days")).size(), 1);
}
