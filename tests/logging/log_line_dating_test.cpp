/*
 * Tests log_line_dating, which turns each line's time of day, in seconds since midnight, into a
 * full date and time, starting from the period a log file covers. The object keeps state between
 * calls, so each case feeds its lines to one instance in file order. A time that falls back across
 * midnight moves to the next day, while other backward steps stay on their day. clock_set_back,
 * called for the station's set-back comment, marks a backward step as a set-back. A second suite
 * gives the object a time zone and checks the UTC offset it reports after each line; results are
 * compared as ISO text.
 */
#include "logging/log_line_dating.h"
#include <gtest/gtest.h>
#include <vector>

using namespace kestra;

namespace {

// seconds(23, 59, 59) is 86399.
log_time moment(int day, int h, int m, int s) { return to_log_time(QDateTime(QDate(2019, 6, day), QTime(h, m, s))); }
int seconds(int h, int m, int s) { return h * 3600 + m * 60 + s; }

struct dated {
    int seconds_of_day;
    log_time expected;
    // When true, the test calls clock_set_back before dating this line.
    bool after_set_back_comment = false; // the station's "clock set back by" comment comes first
};

struct dating_case {
    const char* name;
    log_time period_start;
    std::vector<dated> lines;
};

// The case's name in test output, not its bytes.
void PrintTo(const dating_case& c, std::ostream* os) { *os << c.name; }

struct dating_test : testing::TestWithParam<dating_case> {};

TEST_P(dating_test, each_time_of_day_gets_the_date_of_its_period_or_the_next_day_after_midnight)
{
    // One instance per case, since each line's date depends on the lines before it.
    log_line_dating dating(GetParam().period_start);
    for (const dated& line : GetParam().lines) {
        if (line.after_set_back_comment)
            dating.clock_set_back();
        EXPECT_EQ(iso_text(dating.at(line.seconds_of_day)), iso_text(line.expected));
    }
}

// Traced through the cases: on the 25th, 23:59:59 then 00:00:02 gives the 26th, and a repeat of
// 00:00:02 stays there. 14:00 then 11:00:01 stays on the 25th with or without the comment, and
// 03:30 then 00:30:01 stays on the 25th when the comment precedes it. After one roll to the 26th,
// 22:00 and a later 00:00:01 stay on the 26th, never a day further. The name generator turns each
// case name into the test name, so names keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    periods, dating_test,
    testing::Values(
        dating_case{"day_closed_after_midnight",
                    moment(25, 0, 0, 0),
                    {{seconds(0, 0, 1), moment(25, 0, 0, 1)},
                     {seconds(23, 59, 59), moment(25, 23, 59, 59)},
                     {seconds(0, 0, 2), moment(26, 0, 0, 2)},
                     {seconds(0, 0, 2), moment(26, 0, 0, 2)}}},
        // An operator's set-back of three hours in the afternoon: the lines stay on their day,
        // with the station's comment and without it.
        dating_case{"set_back_3_h_without_comment",
                    moment(25, 0, 0, 0),
                    {{seconds(14, 0, 0), moment(25, 14, 0, 0)}, {seconds(11, 0, 1), moment(25, 11, 0, 1)},
                     {seconds(11, 0, 2), moment(25, 11, 0, 2)}}},
        dating_case{"set_back_3_h_with_comment",
                    moment(25, 0, 0, 0),
                    {{seconds(14, 0, 0), moment(25, 14, 0, 0)}, {seconds(11, 0, 1), moment(25, 11, 0, 1), true},
                     {seconds(23, 59, 59), moment(25, 23, 59, 59)}, {seconds(0, 0, 1), moment(26, 0, 0, 1)}}},
        // Into the first hour of the day only the comment tells a set-back from the day's end.
        dating_case{"set_back_3_h_into_the_first_hour_with_comment",
                    moment(25, 0, 0, 0),
                    {{seconds(3, 30, 0), moment(25, 3, 30, 0)}, {seconds(0, 30, 1), moment(25, 0, 30, 1), true}}},
        dating_case{"reopened_later_the_same_day",
                    moment(25, 0, 0, 0),
                    {{seconds(2, 0, 0), moment(25, 2, 0, 0)}, {seconds(20, 0, 0), moment(25, 20, 0, 0)}}},
        dating_case{"clock_put_back_an_hour",
                    moment(25, 0, 0, 0),
                    {{seconds(2, 59, 59), moment(25, 2, 59, 59)}, {seconds(2, 0, 0), moment(25, 2, 0, 0)}}},
        dating_case{"last_hour_of_the_day",
                    moment(25, 23, 0, 0),
                    {{seconds(23, 30, 0), moment(25, 23, 30, 0)}, {seconds(0, 0, 1), moment(26, 0, 0, 1)}}},
        // The 23 o'clock file of a station whose clock was put back: its day, not the next.
        dating_case{"before_the_hour_of_the_period",
                    moment(25, 23, 0, 0),
                    {{seconds(21, 1, 37), moment(25, 21, 1, 37)}, {seconds(19, 30, 0), moment(25, 19, 30, 0)}}},
        // A file opened just before midnight whose first line is the rotation's closing one.
        dating_case{"hour_file_whose_first_line_is_after_midnight",
                    moment(25, 23, 0, 0),
                    {{seconds(0, 0, 0), moment(26, 0, 0, 0)}}},
        dating_case{"only_one_day_further",
                    moment(25, 0, 0, 0),
                    {{seconds(23, 0, 0), moment(25, 23, 0, 0)},
                     {seconds(0, 0, 1), moment(26, 0, 0, 1)},
                     {seconds(22, 0, 0), moment(26, 22, 0, 0)},
                     {seconds(0, 0, 1), moment(26, 0, 0, 1)}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// One line's time of day and the ISO text with offset it must produce.
struct zoned_line {
    int seconds_of_day;
    const char* expected; // ISO 8601 with the UTC offset
};

struct zoned_case {
    const char* name;
    // An IANA zone id, handed to QTimeZone; the period's midnight is where dating starts.
    const char* zone;
    QDate period;
    std::vector<zoned_line> lines;
};

void PrintTo(const zoned_case& c, std::ostream* os) { *os << c.name; }

struct zoned_dating_test : testing::TestWithParam<zoned_case> {};

// The offset tells the two passes of the hour a clock put back apart, by the order of the lines.
TEST_P(zoned_dating_test, each_line_gets_the_utc_offset_in_force_when_it_was_written)
{
    const zoned_case& c = GetParam();
    // Same period start as the first suite, plus the zone that decides each line's offset.
    log_line_dating dating(to_log_time(QDateTime(c.period, QTime(0, 0))), QTimeZone(QByteArray(c.zone)));
    for (const zoned_line& line : c.lines) {
        const log_time at = dating.at(line.seconds_of_day);
        // utc_offset is read after each at() and holds the offset of the line just dated.
        EXPECT_EQ(iso_text(at, dating.utc_offset()), QString::fromLatin1(line.expected));
    }
}

// Berlin on 25 October 2026: up to 02:59:59 the lines carry +02:00; the step back to 02:00:00 is
// the hour's second pass, +01:00, and stays on the same day. On 29 March 2026, 02:30, a time the
// clock skipped, keeps the offset before the jump, +01:00, and 03:00 takes +02:00. Sao Paulo's
// 23:30 then 23:10 on 16 February 2019 goes from −02:00 to −03:00, and the one UTC line gets
// +00:00.
INSTANTIATE_TEST_SUITE_P(
    zones, zoned_dating_test,
    testing::Values(
        zoned_case{"autumn_hour_twice",
                   "Europe/Berlin",
                   QDate(2026, 10, 25),
                   {{seconds(1, 59, 59), "2026-10-25T01:59:59+02:00"},
                    {seconds(2, 0, 0), "2026-10-25T02:00:00+02:00"},
                    {seconds(2, 59, 59), "2026-10-25T02:59:59+02:00"},
                    {seconds(2, 0, 0), "2026-10-25T02:00:00+01:00"},
                    {seconds(2, 30, 0), "2026-10-25T02:30:00+01:00"},
                    {seconds(3, 0, 0), "2026-10-25T03:00:00+01:00"}}},
        zoned_case{"autumn_file_reopened_in_the_second_pass",
                   "Europe/Berlin",
                   QDate(2026, 10, 25),
                   {{seconds(2, 40, 0), "2026-10-25T02:40:00+02:00"}, {seconds(2, 10, 0), "2026-10-25T02:10:00+01:00"}}},
        zoned_case{"spring_hour_skipped",
                   "Europe/Berlin",
                   QDate(2026, 3, 29),
                   {{seconds(1, 59, 59), "2026-03-29T01:59:59+01:00"},
                    {seconds(2, 30, 0), "2026-03-29T02:30:00+01:00"},
                    {seconds(3, 0, 0), "2026-03-29T03:00:00+02:00"}}},
        zoned_case{"southern_autumn", "America/Sao_Paulo", QDate(2019, 2, 16),
                   {{seconds(23, 30, 0), "2019-02-16T23:30:00-02:00"}, {seconds(23, 10, 0), "2019-02-16T23:10:00-03:00"}}},
        zoned_case{"no_summer_time", "UTC", QDate(2026, 10, 25), {{seconds(2, 30, 0), "2026-10-25T02:30:00+00:00"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
