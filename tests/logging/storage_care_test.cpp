// Months unattended: the free-space watch on the log and event directories and the retention
// that removes old measurement logs, both kept by the monotonic clock against a wall clock that
// may be set.
#include "log_fixture.h"
#include "logging/log_retention.h"
#include "logging/storage_watch.h"
#include "platform/clock_judge.h"
#include <QDir>
#include <QFile>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

struct watch_fixture : ::testing::Test {
    stepping_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    // Free MB and file system per directory, as the test sets them.
    std::map<QString, storage_watch::free_space> space;
    storage_watch watch{clk, [this](const QString& d) -> std::optional<storage_watch::free_space> {
                            const auto it = space.find(d);
                            if (it == space.end())
                                return std::nullopt;
                            return it->second;
                        }};
    void set(const char* directory, const char* volume, qint64 mb)
    {
        space[QString::fromLatin1(directory)] = {QString::fromLatin1(volume), mb * 1024 * 1024};
    }
    const QStringList all{"/d/Engine 1", "/d/Engine 2", "/d/events", "/usb/Engine 3", "/gone"};
};

} // namespace

TEST_F(watch_fixture, one_warning_per_low_file_system_naming_its_directories)
{
    set("/d/Engine 1", "/", 120);
    set("/d/Engine 2", "/", 120);
    set("/d/events", "/", 120);
    set("/usb/Engine 3", "/usb", 4000);
    EXPECT_EQ(watch.tick(all, 500),
              QStringList{"Low disk space: 120 MB free for /d/Engine 1, /d/Engine 2, /d/events (warning below 500 MB, "
                          "[Storage] min_free_mb)"});
}

TEST_F(watch_fixture, warns_at_most_once_an_hour_while_the_space_stays_low)
{
    set("/d/events", "/", 100);
    struct step {
        qint64 after_s;
        bool warns;
    };
    // From the last warning: nothing before the hour is full, again once it is.
    const step steps[] = {{0, true}, {60, false}, {3539, false}, {1, true}, {3599, false}, {1, true}};
    for (const step& s : steps) {
        clk.advance_ms(s.after_s * 1000);
        EXPECT_EQ(watch.tick(all, 500).size(), s.warns ? 1 : 0) << clk.now().toString().toStdString();
    }
}

// Each file system keeps its own hour, on the clock nobody sets: a second disk running low is
// told at once, and setting the wall clock back neither silences nor repeats a warning.
TEST_F(watch_fixture, each_file_system_keeps_its_own_hour_whatever_the_wall_clock_does)
{
    set("/d/events", "/", 100);
    ASSERT_EQ(watch.tick(all, 500).size(), 1);
    clk.advance_ms(60'000);
    set("/usb/Engine 3", "/usb", 100);
    EXPECT_EQ(watch.tick(all, 500), QStringList{"Low disk space: 100 MB free for /usb/Engine 3 (warning below 500 MB, "
                                                "[Storage] min_free_mb)"});
    clk.step_wall_ms(-86'400'000);
    clk.advance_ms(3'540'000);
    EXPECT_EQ(watch.tick(all, 500).size(), 1) << "the first disk's hour is full";
    clk.step_wall_ms(86'400'000 * 3);
    EXPECT_TRUE(watch.tick(all, 500).isEmpty());
}

TEST_F(watch_fixture, enough_space_or_a_threshold_of_0_says_nothing)
{
    set("/d/events", "/", 500);
    EXPECT_TRUE(watch.tick(all, 500).isEmpty());
    set("/d/events", "/", 0);
    EXPECT_TRUE(watch.tick(all, 0).isEmpty());
    // A quiet tick starts no hour: the first low one warns at once.
    EXPECT_EQ(watch.tick(all, 1).size(), 1);
}

TEST(storage_watch_on_this_machine, measures_a_real_directory)
{
    manual_clock clk;
    storage_watch watch{clk};
    temp_workdir dir;
    // No disk has this much free: the real probe must find the directory low, and one not made
    // yet on the same file system as the directory it will be made in.
    const QString not_yet = dir.file(QStringLiteral("Engine 1/sub"));
    const QStringList warnings = watch.tick({dir.path(), not_yet}, qint64(1) << 40);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("for ") + dir.path() + QStringLiteral(", ") + not_yet + QStringLiteral(" ")))
        << warnings.front().toStdString();
}

namespace {

struct retention_fixture : log_fixture {
    const QString a = QStringLiteral("A");
    clock_judge judge{clk};
    log_retention retention{judge};
    QDir logs() const { return QDir(dir.file(a)); }
    void put(const QString& name) const
    {
        QDir(dir.path()).mkpath(a);
        dir.put(a + QLatin1Char('/') + name, "x\r\n");
    }
    QStringList left() const { return logs().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name); }
    QStringList run(int keep_days) { return retention.run(logs().path(), a, keep_days).removed; }
    // The logs of the five days up to the 25th.
    void five_days()
    {
        for (const char* name : {"20190621Or_A.xlg", "20190622Or_A.xlg", "20190623Or_A.xlg", "20190624Or_A.xlg", "20190625Or_A.xlg"})
            put(QString::fromLatin1(name));
    }
    static constexpr qint64 day_ms = log_retention::day_ms;
};

} // namespace

// Only files the station's own naming gave this location's logs go, and only by the day in
// their name; a link, another location's log and every other file stay.
TEST_F(retention_fixture, removes_only_this_locations_logs_older_than_keep_days)
{
    QDir(dir.path()).mkpath(QStringLiteral("A/20190601Or_A.xlg"));
    for (const char* name : {"20190620Or_A.xlg", "2019062023Or_A.xlg", "20190623Or_A.xlg", "20190624Or_A.xlg",
                             "20190625Or_A.xlg", "20190620Or_B.xlg", "20190620Or_A.xlg.bak", "x20190620Or_A.xlg",
                             "20191340Or_A.xlg", "notes.txt"})
        put(QString::fromLatin1(name));
    dir.put(QStringLiteral("20190101Or_A.xlg"), "outside\r\n");
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("20190101Or_A.xlg")), dir.file(QStringLiteral("A/20190102Or_A.xlg"))));

    const QStringList removed = run(2);

    EXPECT_EQ(removed, (QStringList{logs().filePath("2019062023Or_A.xlg"), logs().filePath("20190620Or_A.xlg")}));
    EXPECT_EQ(left(), (QStringList{"20190102Or_A.xlg", "20190601Or_A.xlg", "20190620Or_A.xlg.bak", "20190620Or_B.xlg",
                                   "20190623Or_A.xlg", "20190624Or_A.xlg", "20190625Or_A.xlg", "20191340Or_A.xlg",
                                   "notes.txt", "x20190620Or_A.xlg"}));
    EXPECT_EQ(dir.get(QStringLiteral("20190101Or_A.xlg")), QByteArray("outside\r\n"));
    EXPECT_EQ(traces.lines.filter(QStringLiteral("log retention : removed")).size(), 2);
    EXPECT_TRUE(run(0).isEmpty());
}

// A location whose text means something to a pattern matches only itself.
TEST_F(retention_fixture, a_location_is_matched_as_plain_text)
{
    const QString odd = QStringLiteral("Engine (1)+.*");
    QDir(dir.path()).mkdir(odd);
    dir.put(odd + QStringLiteral("/20190601Or_") + odd + QStringLiteral(".xlg"), "x");
    dir.put(odd + QStringLiteral("/20190601Or_Engine (1)+xx.xlg"), "x");
    dir.put(odd + QStringLiteral("/20190625Or_") + odd + QStringLiteral(".xlg"), "x");
    EXPECT_EQ(retention.run(dir.file(odd), odd, 1).removed.size(), 1);
    EXPECT_TRUE(dir.exists(odd + QStringLiteral("/20190601Or_Engine (1)+xx.xlg")));
}

// The clock jumps two months ahead with keep_days=30: every log is old by the date, none by the
// time the station saw pass, and the step holds everything back for a day anyway. Said once.
TEST_F(retention_fixture, a_clock_set_months_ahead_removes_nothing)
{
    five_days();
    EXPECT_TRUE(run(30).isEmpty());
    clk.step_wall_ms(60 * day_ms);
    EXPECT_TRUE(run(30).isEmpty());
    EXPECT_EQ(traces.lines.filter(QStringLiteral("the clock was set forward")).size(), 1);
    // A day later the step's hold is over; the station's own count still says young.
    for (int day = 0; day < 3; ++day) {
        clk.advance_ms(day_ms);
        EXPECT_TRUE(run(30).isEmpty());
    }
    EXPECT_EQ(left().size(), 5);
    EXPECT_EQ(traces.lines.filter(QStringLiteral("the clock was set forward")).size(), 1);
    EXPECT_EQ(traces.lines.filter(QStringLiteral("log retention : keeping ")).size(), 4) << "each held log said once";
    EXPECT_TRUE(traces.lines.filter(QStringLiteral("log retention : removed")).isEmpty());
}

// Logs seen young go when the station has counted their days too: the 21st's log with
// keep_days=3 leaves on the 25th, the next day's on the 26th, on the monotonic count.
TEST_F(retention_fixture, a_log_seen_young_goes_when_both_the_date_and_the_count_say_old)
{
    five_days();
    at(12, 0, 0, 24);
    EXPECT_TRUE(run(3).isEmpty()) << "the 21st is three days back: kept";
    clk.advance_ms(day_ms);
    EXPECT_EQ(run(3), QStringList{logs().filePath("20190621Or_A.xlg")});
    clk.advance_ms(day_ms);
    EXPECT_EQ(run(3), QStringList{logs().filePath("20190622Or_A.xlg")});
}

// A station switched on after months: the logs it never saw young are old by the date alone, but
// one run takes one day's logs (all hours of it), and the newest log of the system always stays.
TEST_F(retention_fixture, one_run_takes_one_day_at_most_and_never_the_newest_log)
{
    for (const char* name : {"2019050122Or_A.xlg", "2019050123Or_A.xlg", "20190502Or_A.xlg", "20190503Or_A.xlg"})
        put(QString::fromLatin1(name));
    EXPECT_EQ(run(10), (QStringList{logs().filePath("2019050122Or_A.xlg"), logs().filePath("2019050123Or_A.xlg")}));
    EXPECT_EQ(run(10), QStringList{logs().filePath("20190502Or_A.xlg")});
    EXPECT_TRUE(run(10).isEmpty());
    EXPECT_EQ(left(), QStringList{"20190503Or_A.xlg"});
}

// A service restarted every few seconds with the clock two months ahead: each start is a fresh
// station that never saw the step. What the last run left in the state file holds every log for
// a day of true running; after it, one day a run, and the newest log always stays.
TEST_F(retention_fixture, restarts_with_a_clock_set_ahead_remove_nothing_for_a_day_then_a_day_a_run)
{
    for (int back = 30; back >= 0; --back)
        put(clk.now().date().addDays(-back).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("Or_A.xlg"));
    const QString newest = clk.now().date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("Or_A.xlg");
    const QString state = dir.file(QStringLiteral("log_retention.state"));
    const auto boot = [this] { return std::optional(log_retention::boot_instant{"boot-1", clk.monotonic_ms()}); };
    struct started {
        explicit started(const kestra::clock& c) : judge(c) {}
        clock_judge judge;
        log_retention retention{judge};
    };
    auto start = [&] {
        auto s = std::make_unique<started>(clk);
        s->retention.set_state_file(state, boot);
        return s;
    };
    EXPECT_TRUE(start()->retention.run(logs().path(), a, 30).removed.isEmpty()) << "the true clock: all young";

    clk.step_wall_ms(60 * day_ms);
    QStringList said;
    // Five restarts 2.5 s apart, and more through the rest of the day.
    for (int run = 0; run < 5; ++run) {
        clk.advance_ms(2500);
        const log_retention::outcome done = start()->retention.run(logs().path(), a, 30);
        EXPECT_TRUE(done.removed.isEmpty()) << "restart " << run;
        said << done.notices;
    }
    for (int hour = 1; hour < 24; ++hour) {
        clk.advance_ms(3600 * 1000 - (hour == 1 ? 12500 : 0));
        EXPECT_TRUE(start()->retention.run(logs().path(), a, 30).removed.isEmpty()) << "hour " << hour;
    }
    EXPECT_EQ(left().size(), 31);
    EXPECT_FALSE(said.filter(QStringLiteral("the clock was set forward")).isEmpty());

    // A day after the start that found the step.
    clk.advance_ms(3600 * 1000 + 2500);
    for (int run = 1; run <= 30; ++run) {
        const log_retention::outcome done = start()->retention.run(logs().path(), a, 30);
        ASSERT_EQ(done.removed.size(), 1) << "run " << run;
        EXPECT_EQ(done.notices.filter(QStringLiteral("log retention : removed ")).size(), 1);
        EXPECT_EQ(left().size(), 31 - run);
    }
    EXPECT_TRUE(start()->retention.run(logs().path(), a, 30).removed.isEmpty());
    EXPECT_EQ(left(), QStringList{newest});
}

// A reboot gives no word on the time between: a hold owed is carried whole, never ended by it.
TEST_F(retention_fixture, a_hold_owed_outlives_a_reboot)
{
    five_days();
    const QString state = dir.file(QStringLiteral("log_retention.state"));
    QByteArray boot_id = "boot-1";
    const auto boot = [&] { return std::optional(log_retention::boot_instant{boot_id, clk.monotonic_ms()}); };
    {
        clock_judge judge(clk);
        log_retention first(judge);
        first.set_state_file(state, boot);
        first.run(logs().path(), a, 3);
    }
    clk.step_wall_ms(60 * day_ms);
    {
        clock_judge judge(clk);
        log_retention second(judge);
        second.set_state_file(state, boot);
        EXPECT_TRUE(second.run(logs().path(), a, 3).removed.isEmpty());
    }
    boot_id = "boot-2";
    clock_judge judge(clk);
    log_retention third(judge);
    third.set_state_file(state, boot);
    EXPECT_TRUE(third.run(logs().path(), a, 3).removed.isEmpty());
    clk.advance_ms(day_ms);
    EXPECT_EQ(third.run(logs().path(), a, 3).removed.size(), 1);
}
