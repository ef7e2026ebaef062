// Months unattended: the free-space watch on the log and event directories and the retention
// that removes old measurement logs at the day change.
#include "log_fixture.h"
#include "logging/log_retention.h"
#include "logging/storage_watch.h"
#include <QDir>
#include <QFile>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

struct watch_fixture : ::testing::Test {
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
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
    QDir logs() const { return QDir(dir.file(a)); }
    void put(const QString& name) const { dir.put(a + QLatin1Char('/') + name, "x\r\n"); }
    QStringList left() const { return logs().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name); }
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

    const QStringList removed = remove_expired_logs(logs().path(), a, QDate(2019, 6, 25), 2);

    EXPECT_EQ(removed, (QStringList{logs().filePath("2019062023Or_A.xlg"), logs().filePath("20190620Or_A.xlg")}));
    EXPECT_EQ(left(), (QStringList{"20190102Or_A.xlg", "20190601Or_A.xlg", "20190620Or_A.xlg.bak", "20190620Or_B.xlg",
                                   "20190623Or_A.xlg", "20190624Or_A.xlg", "20190625Or_A.xlg", "20191340Or_A.xlg",
                                   "notes.txt", "x20190620Or_A.xlg"}));
    EXPECT_EQ(dir.get(QStringLiteral("20190101Or_A.xlg")), QByteArray("outside\r\n"));
    EXPECT_EQ(traces.lines.filter(QStringLiteral("log retention : removed")).size(), 2);
    EXPECT_TRUE(remove_expired_logs(logs().path(), a, QDate(2019, 6, 25), 0).isEmpty());
}

// A location whose text means something to a pattern matches only itself.
TEST_F(retention_fixture, a_location_is_matched_as_plain_text)
{
    const QString odd = QStringLiteral("Engine (1)+.*");
    QDir(dir.path()).mkdir(odd);
    dir.put(odd + QStringLiteral("/20190601Or_") + odd + QStringLiteral(".xlg"), "x");
    dir.put(odd + QStringLiteral("/20190601Or_Engine (1)+xx.xlg"), "x");
    EXPECT_EQ(remove_expired_logs(dir.file(odd), odd, QDate(2019, 6, 25), 1).size(), 1);
    EXPECT_TRUE(dir.exists(odd + QStringLiteral("/20190601Or_Engine (1)+xx.xlg")));
}

TEST_F(retention_fixture, runs_at_the_day_change_and_not_at_an_hourly_one)
{
    configure(0, a);
    settings.log_mode = 1;
    log.set_keep_days(1);
    at(22, 59, 59);
    start_logging(0);
    put(QStringLiteral("20190620Or_A.xlg"));
    log.write_log_record(0, 1);
    at(23, 0, 1);
    log.write_log_record(0, 1);
    EXPECT_TRUE(logs().exists(QStringLiteral("20190620Or_A.xlg")));

    at(0, 0, 1, 26);
    log.write_log_record(0, 1);
    EXPECT_FALSE(logs().exists(QStringLiteral("20190620Or_A.xlg")));
    // The day before stays with keep_days=1, and so does the file just opened.
    EXPECT_TRUE(logs().exists(QStringLiteral("2019062522Or_A.xlg")));
    EXPECT_TRUE(logs().exists(QStringLiteral("2019062600Or_A.xlg")));
}
