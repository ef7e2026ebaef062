#include "logging/log_header.h"
#include "platform/text_codec.h"
#include "plot_svg.h"
#include "xlg_fixture.h"

using namespace kestra;
using namespace kestra::test;

namespace {

// A day's log of one system as the station writes it: its header, then the body lines.
void put_log(const temp_workdir& dir, const char* stamp, const QDate& day, const QByteArray& body)
{
    sensor_channel ch;
    log_header_context context;
    context.log_name = QString::fromLatin1(stamp) + QStringLiteral("Or_E.xlg");
    context.created = QDateTime(day, QTime(0, 0));
    QByteArray bytes;
    for (const QString& line : log_header_lines(ch, context))
        bytes += to_cp1252(line) + "\r\n";
    dir.put(context.log_name, bytes + body);
}

QByteArray rec1(const char* time, int k)
{
    return QByteArray("<REC1> ") + time + ' ' + QByteArray::number(k) + " 0 0 0 0 </REC1>\r\n";
}

// One system's logs of the two clock-change days of 2026 in Berlin, REC1 values numbering the
// lines. In autumn the hour from 02:00 comes twice (lines 2 and 3 in summer time, 4 and 5 after
// the clock went back); in spring the clock skips from 02:00 to 03:00.
struct clock_change_fixture : ::testing::Test {
    temp_workdir dir;
    void put_rec1_log(const char* stamp, const QDate& day, const std::vector<std::pair<const char*, int>>& lines)
    {
        QByteArray body;
        for (const auto& [time, k] : lines)
            body += rec1(time, k);
        put_log(dir, stamp, day, body);
    }
    void SetUp() override
    {
        put_rec1_log("20261025", QDate(2026, 10, 25),
                     {{"01:30:00", 1}, {"02:10:00", 2}, {"02:50:00", 3}, {"02:05:00", 4}, {"02:40:00", 5}, {"03:10:00", 6}});
        put_rec1_log("20260329", QDate(2026, 3, 29), {{"01:30:00", 11}, {"03:10:00", 12}});
    }
};

struct range_case {
    const char* name;
    QStringList range;
    std::vector<QString> values; // the first value of each row
};

void PrintTo(const range_case& c, std::ostream* os) { *os << c.name; }

struct clock_change_test : clock_change_fixture, testing::WithParamInterface<range_case> {};

TEST_P(clock_change_test, from_and_to_follow_the_wall_clock_with_the_repeated_hour_in_order)
{
    const run_result r = run_xlg(QStringList{QStringLiteral("export"), dir.path()} + GetParam().range);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto rows = parse_csv(r.out.toUtf8());
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(column(*rows, 3), GetParam().values); // time, seq, location, the thermosignal
}

QStringList range(const char* from, const char* to)
{
    QStringList out;
    if (from)
        out << QStringLiteral("--from") << QString::fromLatin1(from);
    if (to)
        out << QStringLiteral("--to") << QString::fromLatin1(to);
    return out;
}

std::vector<QString> values(std::initializer_list<int> ks)
{
    std::vector<QString> out;
    for (const int k : ks)
        out.push_back(QString::number(k));
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    ranges, clock_change_test,
    testing::Values(
        range_case{"autumn_day", range("2026-10-25", "2026-10-25"), values({1, 2, 3, 4, 5, 6})},
        // Ends after the second 02:30: everything written before it, the first pass's 02:50 too.
        range_case{"to_in_the_repeated_hour", range("2026-10-25", "2026-10-25T02:30"), values({1, 2, 3, 4})},
        range_case{"from_in_the_repeated_hour", range("2026-10-25T02:30", "2026-10-25"), values({3, 4, 5, 6})},
        range_case{"within_the_repeated_hour", range("2026-10-25T02:20", "2026-10-25T02:45"), values({3, 4, 5})},
        // A time the clock skipped means the first instant after the skipped hour.
        range_case{"from_in_the_spring_gap", range("2026-03-29T02:30", "2026-03-29"), values({12})},
        range_case{"to_in_the_spring_gap", range("2026-03-29", "2026-03-29 02:30:00"), values({11})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(clock_change_fixture, csv_times_carry_the_offset_that_tells_the_two_passes_apart)
{
    const run_result r = run_xlg({QStringLiteral("export"), dir.path(), QStringLiteral("--from"), QStringLiteral("2026-10-25")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto rows = parse_csv(r.out.toUtf8());
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(column(*rows, 0),
              (std::vector<QString>{QStringLiteral("2026-10-25T01:30:00+02:00"), QStringLiteral("2026-10-25T02:10:00+02:00"),
                                    QStringLiteral("2026-10-25T02:50:00+02:00"), QStringLiteral("2026-10-25T02:05:00+01:00"),
                                    QStringLiteral("2026-10-25T02:40:00+01:00"), QStringLiteral("2026-10-25T03:10:00+01:00")}));
}

// A record and a comment at each time; hours: how long after the day's midnight it was written.
struct plot_line {
    const char* time;
    double hours;
};

struct plot_day_case {
    const char* name;
    const char* stamp;
    QDate day;
    double hours; // how long the day lasted
    std::vector<plot_line> lines;
    QStringList labels; // the whole hours on the time axis, left to right
};

void PrintTo(const plot_day_case& c, std::ostream* os) { *os << c.name; }

struct clock_change_plot_test : testing::TestWithParam<plot_day_case> {
    temp_workdir dir;
};

TEST_P(clock_change_plot_test, plot_spans_the_whole_day_with_each_line_at_its_own_instant)
{
    const plot_day_case& c = GetParam();
    QByteArray body;
    for (const plot_line& line : c.lines)
        body += rec1(line.time, 1) + to_cp1252(log_comment_line(QString::fromLatin1(line.time), QStringLiteral("here"))) + "\r\n";
    put_log(dir, c.stamp, c.day, body);
    const QString log = dir.file(QString::fromLatin1(c.stamp) + QStringLiteral("Or_E.xlg"));
    // Wide enough for a label at least every hour.
    const run_result r = run_xlg({QStringLiteral("plot"), log, QStringLiteral("-o"), dir.file(QStringLiteral("day.svg")),
                                  QStringLiteral("--size"), QStringLiteral("2400x300")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString all = QStringLiteral("%1 records, %1 comments and markers").arg(c.lines.size());
    EXPECT_TRUE(r.err.contains(all)) << r.err.toStdString();

    const plot_svg svg = read_plot_svg(dir.get(QStringLiteral("day.svg")));
    ASSERT_GT(svg.plot.width(), 1000);
    // The right edge is the next midnight; an hour is the same width all day.
    const double hour_px = svg.plot.width() / c.hours;
    ASSERT_EQ(svg.marks.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_NEAR(svg.marks[i], svg.plot.right() - (c.hours - c.lines[i].hours) * hour_px, 1.5)
            << c.lines[i].time << " (line " << i + 1 << ')';
    const QStringList hours = svg.time_labels.filter(QRegularExpression(QStringLiteral(":00$")));
    EXPECT_EQ(hours, c.labels) << svg.time_labels.join(QLatin1Char(' ')).toStdString();
}

QStringList clock_hours(std::initializer_list<int> hours)
{
    QStringList out;
    for (const int h : hours)
        out << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    return out;
}

QStringList clock_hours(int from, int to)
{
    QStringList out;
    for (int h = from; h <= to; ++h)
        out += clock_hours({h});
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    days, clock_change_plot_test,
    testing::Values(
        // 02:30 twice: the second pass comes after 02:50 of the first, an hour after the first 02:30.
        plot_day_case{"autumn_day_of_25_hours", "20261025", QDate(2026, 10, 25), 25,
                      {{"00:30:00", 0.5}, {"02:30:00", 2.5}, {"02:50:00", 2.5 + 20.0 / 60}, {"02:30:00", 3.5}, {"23:30:00", 24.5}},
                      clock_hours({1, 2}) + clock_hours(2, 23) + clock_hours({0})},
        plot_day_case{"spring_day_of_23_hours", "20260329", QDate(2026, 3, 29), 23,
                      {{"00:30:00", 0.5}, {"01:30:00", 1.5}, {"03:30:00", 2.5}, {"23:30:00", 22.5}},
                      clock_hours({1}) + clock_hours(3, 23) + clock_hours({0})}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
