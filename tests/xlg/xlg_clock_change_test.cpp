#include "logging/log_header.h"
#include "platform/text_codec.h"
#include "xlg_fixture.h"

using namespace kestra;
using namespace kestra::test;

namespace {

// One system's logs of the two clock-change days of 2026 in Berlin, REC1 values numbering the
// lines. In autumn the hour from 02:00 comes twice (lines 2 and 3 in summer time, 4 and 5 after
// the clock went back); in spring the clock skips from 02:00 to 03:00.
struct clock_change_fixture : ::testing::Test {
    temp_workdir dir;
    void put_log(const char* stamp, const QDate& day, const std::vector<std::pair<const char*, int>>& lines)
    {
        sensor_channel ch;
        log_header_context context;
        context.log_name = QString::fromLatin1(stamp) + QStringLiteral("Or_E.xlg");
        context.created = QDateTime(day, QTime(0, 0));
        QByteArray bytes;
        for (const QString& line : log_header_lines(ch, context))
            bytes += to_cp1252(line) + "\r\n";
        for (const auto& [time, k] : lines)
            bytes += QByteArray("<REC1> ") + time + ' ' + QByteArray::number(k) + " 0 0 0 0 </REC1>\r\n";
        dir.put(context.log_name, bytes);
    }
    void SetUp() override
    {
        put_log("20261025", QDate(2026, 10, 25),
                {{"01:30:00", 1}, {"02:10:00", 2}, {"02:50:00", 3}, {"02:05:00", 4}, {"02:40:00", 5}, {"03:10:00", 6}});
        put_log("20260329", QDate(2026, 3, 29), {{"01:30:00", 11}, {"03:10:00", 12}});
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
    EXPECT_EQ(column(*rows, 2), GetParam().values);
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

} // namespace
