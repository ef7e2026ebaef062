#include "logging/log_lines.h"
#include "logging/log_merge.h"
#include "log_fixture.h"
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::log_fixture;

namespace {

struct merge_fixture : log_fixture {
    void SetUp() override
    {
        configure(0, QStringLiteral("A"));
        configure(1, QStringLiteral("B"));
    }
    void record(int channel, int32_t value)
    {
        channels[channel].tsignal = value;
        log.write_log_record(channel, record_linear);
    }
    QString path(const char* location, const char* stamp) const
    {
        const QString where = QString::fromLatin1(location);
        return dir.file(where + QLatin1Char('/') + QString::fromLatin1(stamp) + QStringLiteral("Or_") + where
                        + QStringLiteral(".xlg"));
    }
    // "A 23:59:58 1" per line: location, time, first value or the comment text.
    static std::vector<std::string> merged(log_merge& merge)
    {
        std::vector<std::string> out;
        log_merge::item item;
        while (merge.next(item)) {
            const QString what = item.line->kind == log_line_kind::linear ? QString::number(item.line->values[0])
                                                                           : item.line->text;
            out.push_back((item.source->header().location() + QLatin1Char(' ')
                           + to_qdatetime(item.line->at).toString(QStringLiteral("dd hh:mm:ss")) + QLatin1Char(' ') + what)
                              .toStdString());
        }
        return out;
    }
    // Two systems logging across midnight.
    QStringList write_two_days()
    {
        at(23, 59, 58);
        start_logging(0);
        start_logging(1);
        record(1, 1);
        record(0, 2);
        at(23, 59, 59);
        record(0, 3);
        record(1, 4);
        at(0, 0, 1, 26);
        record(1, 5);
        record(0, 6);
        // Given newest first and systems mixed: the order comes from the lines, not the list.
        return {path("B", "20190626"), path("A", "20190626"), path("B", "20190625"), path("A", "20190625")};
    }
};

TEST_F(merge_fixture, lines_of_two_systems_and_two_days_come_in_time_order)
{
    std::vector<log_read_problem> problems;
    log_merge merge(write_two_days(), [&](const log_read_problem& p) { problems.push_back(p); });
    EXPECT_EQ(merged(merge), (std::vector<std::string>{
                                 "B 25 23:59:58 1", "A 25 23:59:58 2", "B 25 23:59:59 4", "A 25 23:59:59 3",
                                 // The rotation: both old files closed at the new day's first second
                                 // come before the new files' lines of the same second.
                                 "B 26 00:00:01 Measure Stopped", "A 26 00:00:01 Measure Stopped",
                                 "B 26 00:00:01 Log Started", "B 26 00:00:01 5", "A 26 00:00:01 Log Started",
                                 "A 26 00:00:01 6"}));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(merge.consumed_bytes(), merge.total_bytes());
}

TEST_F(merge_fixture, a_file_that_is_no_log_is_reported_and_the_others_are_read)
{
    QStringList files = write_two_days();
    dir.put(QStringLiteral("notes.xlg"), QByteArray("shopping list\r\n"));
    files.insert(1, dir.file(QStringLiteral("notes.xlg")));
    std::vector<log_read_problem> problems;
    log_merge merge(files, [&](const log_read_problem& p) { problems.push_back(p); });
    EXPECT_EQ(merged(merge).size(), 10u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].message().endsWith(QStringLiteral("notes.xlg:1: not a measurement log: the first line is not \"<?xml ...?>\"")))
        << problems[0].message().toStdString();
}

TEST_F(merge_fixture, periods_outside_the_range_are_not_read)
{
    log_merge merge(write_two_days(), [](const log_read_problem&) {});
    merge.limit_periods(to_log_time(QDateTime(QDate(2019, 6, 26), QTime(3, 0))), std::nullopt);
    const std::vector<std::string> lines = merged(merge);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "B 26 00:00:01 Log Started");
}

} // namespace

namespace {

// The name of a file the station made gives its period: files of other periods are never
// opened, not even for their header (a year of hourly files would otherwise all be read).
TEST_F(merge_fixture, files_are_chosen_by_the_period_in_their_names_before_any_is_opened)
{
    QStringList files = write_two_days();
    dir.put(QStringLiteral("20190601Or_A.xlg"), QByteArray("no log at all\r\n"));
    files << dir.file(QStringLiteral("20190601Or_A.xlg"));
    std::vector<log_read_problem> problems;
    log_merge merge(files, [&](const log_read_problem& p) { problems.push_back(p); });
    EXPECT_TRUE(problems.empty());
    merge.limit_periods(to_log_time(QDateTime(QDate(2019, 6, 25), QTime(0, 0))), std::nullopt);
    EXPECT_FALSE(merge.files().contains(dir.file(QStringLiteral("20190601Or_A.xlg"))));
    EXPECT_EQ(merged(merge).size(), 10u);
    EXPECT_TRUE(problems.empty());
}

} // namespace
