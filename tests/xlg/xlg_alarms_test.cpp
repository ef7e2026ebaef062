// kestra-xlg alarms: the alarm journal as a CSV table from a shell.
#include "xlg_fixture.h"
#include "alarms/alarm_journal_store.h"
#include "alarms/journal_fixture.h"

using namespace kestra;
using namespace kestra::test;

namespace {

// A journal over two local days (the tool runs in Europe/Berlin, UTC+1 in December).
struct journal_tool : ::testing::Test {
    // dir is declared before journal, which calls dir.file in its initializer; members are
    // initialized in declaration order.
    temp_workdir dir;
    QString journal = dir.file(QStringLiteral("alarm_journal.db"));

    // Six transitions across systems 1 to 3. Row 2's expected utc puts journal_day_ms at
    // 2026-12-13T00:00Z, so -2 h is 23:00 local on the 12th and +23 h is 00:00 local on the 14th.
    // That leaves hours 1, 2, 3 and 22 on the local 13th.
    void SetUp() override
    {
        alarm_journal_store store;
        ASSERT_TRUE(store.open(journal, alarm_journal_store::access::write)) << store.error().toStdString();
        QList<alarm_journal_row> rows;
        for (const alarm_transition& t :
             {transition_at(journal_day_ms - 2 * hour_ms, 1, "main_alarm_dc"),
              transition_at(journal_day_ms + 1 * hour_ms, 1, "main_alarm_dc", alarm_state::active_acknowledged, "operator"),
              transition_at(journal_day_ms + 2 * hour_ms, 2, "pre_alarm"),
              transition_at(journal_day_ms + 3 * hour_ms, 3, "main_alarm_dc", alarm_state::normal),
              transition_at(journal_day_ms + 22 * hour_ms, 2, "main_alarm_dc"),
              transition_at(journal_day_ms + 23 * hour_ms, 2, "pre_alarm")})
            rows << journal_row_of(t);
        // rows[2] needs quoting for its comma and doubled quotes for its quotes, and rows[5]
        // starts with '=' as a formula would; after the header they become table rows 3 and 6.
        rows[2].location = QStringLiteral("Aft, \"port\"");
        rows[5].location = QStringLiteral("=Engine");
        ASSERT_TRUE(store.append(rows)) << store.error().toStdString();
    }
    // A failed parse records a non-fatal failure and returns an empty table, so the caller's size
    // check fails instead of indexing into nothing.
    std::vector<csv_row> table_of(const QString& text) const
    {
        const auto rows = parse_csv(text.toUtf8());
        EXPECT_TRUE(rows.has_value()) << "no RFC 4180 table";
        return rows.value_or(std::vector<csv_row>{});
    }
    // The UTC hours (from journal_day_ms) of a table's rows.
    std::vector<qint64> hours_of(const std::vector<csv_row>& rows) const
    {
        std::vector<qint64> hours;
        for (const QString& utc : column(rows, 1))
            hours.push_back((QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch() - journal_day_ms) / hour_ms);
        return hours;
    }
};

} // namespace

TEST_F(journal_tool, writes_every_change_with_its_times_and_quotes_what_needs_it)
{
    const run_result r = run_xlg({QStringLiteral("alarms"), journal});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<csv_row> rows = table_of(r.out);
    // One header row plus the six journal rows.
    ASSERT_EQ(rows.size(), 7u) << r.out.toStdString();
    EXPECT_EQ(rows[0], (csv_row{QStringLiteral("time"), QStringLiteral("utc"), QStringLiteral("system"), QStringLiteral("location"),
                                QStringLiteral("alarm"), QStringLiteral("text"), QStringLiteral("state"), QStringLiteral("by")}));
    // Row 2 is the operator's acknowledgement at +1 h, so 01:00Z shows locally as 02:00+01:00.
    EXPECT_EQ(rows[2], (csv_row{QStringLiteral("2026-12-13T02:00:00.000+01:00"), QStringLiteral("2026-12-13T01:00:00.000Z"),
                                QStringLiteral("1"), QStringLiteral("Engine 1"), QStringLiteral("main_alarm_dc"),
                                QStringLiteral("main alarm dc"), QStringLiteral("active-acknowledged"), QStringLiteral("operator")}));
    // The comma and the quotes survive the CSV round trip, so the field was quoted on output.
    EXPECT_EQ(rows[3][3], QStringLiteral("Aft, \"port\""));
    // Records end in CRLF, as RFC 4180 asks.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\r\n")));
}

// The times the table holds, local with its offset or UTC, are taken back as a range; reading
// the journal leaves standard error empty (no word from the database layer).
TEST_F(journal_tool, its_own_times_are_taken_back_and_standard_error_stays_quiet)
{
    const run_result all = run_xlg({QStringLiteral("alarms"), journal});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_TRUE(all.err.isEmpty()) << all.err.toStdString();
    const std::vector<csv_row> rows = table_of(all.out);
    ASSERT_EQ(rows.size(), 7u);
    // --from takes the local form of hour 1 and --to the UTC form of hour 2, testing both the
    // --opt=value and the --opt value spellings; -o - writes to standard output.
    const run_result some = run_xlg({QStringLiteral("alarms"), journal, QStringLiteral("--from=") + rows[2][0], QStringLiteral("--to"),
                                     rows[3][1], QStringLiteral("-o"), QStringLiteral("-")});
    ASSERT_EQ(some.code, 0) << some.err.toStdString();
    EXPECT_TRUE(some.err.isEmpty()) << some.err.toStdString();
    const std::vector<csv_row> picked = table_of(some.out);
    // Both ends are inclusive, giving the header plus hours 1 and 2.
    ASSERT_EQ(picked.size(), 3u) << some.out.toStdString();
    EXPECT_EQ(picked[1], rows[2]);
    EXPECT_EQ(picked[2], rows[3]);
}

TEST_F(journal_tool, excel_table_keeps_a_location_that_looks_like_a_formula_text)
{
    const QString out = dir.file(QStringLiteral("alarms.csv"));
    const run_result r = run_xlg({QStringLiteral("alarms"), journal, QStringLiteral("-o"), out, QStringLiteral("--excel")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray bytes = dir.get(QStringLiteral("alarms.csv"));
    // The file must start with these three bytes, which are stripped before parsing; fields are
    // split on ';' instead of ','.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const auto rows = parse_csv(bytes.mid(3), QLatin1Char(';'));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 7u);
    // The formula-like location gets a leading apostrophe so that a spreadsheet keeps it as text.
    EXPECT_EQ((*rows)[6][3], QStringLiteral("'=Engine"));
}

// hours lists the rows expected in the output as UTC hours from journal_day_ms, in output order.
struct alarms_case {
    const char* name;
    QStringList args; // after "alarms {journal}"
    std::vector<qint64> hours;
};
void PrintTo(const alarms_case& c, std::ostream* os) { *os << c.name; }

struct alarms_filters : journal_tool, ::testing::WithParamInterface<alarms_case> {};

TEST_P(alarms_filters, keep_the_rows_asked_for)
{
    // The row's filter arguments follow the journal path, and the rows left are compared by their
    // UTC hours.
    const run_result r = run_xlg(QStringList{QStringLiteral("alarms"), journal} + GetParam().args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(hours_of(table_of(r.out)), GetParam().hours) << r.out.toStdString();
}

// For from_a_local_time, 03:00 local is 02:00Z, so hour 2 is kept inclusively; for
// to_includes_its_second, 04:00:00 local is 03:00Z, so hour 3 stays. In system_alarm_and_day,
// system 2, pre_alarm and the local 13th together leave only hour 2.
INSTANTIATE_TEST_SUITE_P(
    command_lines, alarms_filters,
    ::testing::Values(
        alarms_case{"local_day", {QStringLiteral("--from"), QStringLiteral("2026-12-13"), QStringLiteral("--to"), QStringLiteral("2026-12-13")}, {1, 2, 3, 22}},
        alarms_case{"from_a_local_time", {QStringLiteral("--from"), QStringLiteral("2026-12-13T03:00")}, {2, 3, 22, 23}},
        alarms_case{"to_includes_its_second", {QStringLiteral("--to"), QStringLiteral("2026-12-13 04:00:00")}, {-2, 1, 2, 3}},
        alarms_case{"system", {QStringLiteral("--system"), QStringLiteral("2")}, {2, 22, 23}},
        alarms_case{"alarm", {QStringLiteral("--alarm"), QStringLiteral("main_alarm_dc")}, {-2, 1, 3, 22}},
        alarms_case{"system_alarm_and_day",
                    {QStringLiteral("--system"), QStringLiteral("2"), QStringLiteral("--alarm"), QStringLiteral("pre_alarm"),
                     QStringLiteral("--from"), QStringLiteral("2026-12-13"), QStringLiteral("--to"), QStringLiteral("2026-12-13")},
                    {2}},
        alarms_case{"nothing_matches", {QStringLiteral("--system"), QStringLiteral("6")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// args uses the {journal} and {dir} placeholders because those paths only exist once the fixture
// has run.
struct alarms_usage_case {
    const char* name;
    QStringList args; // {journal} and {dir} replaced
    int code;
    const char* message; // in standard output (code 0) or standard error
};
void PrintTo(const alarms_usage_case& c, std::ostream* os) { *os << c.name; }

struct alarms_usage : journal_tool, ::testing::WithParamInterface<alarms_usage_case> {};

TEST_P(alarms_usage, exit_codes)
{
    QStringList args = GetParam().args;
    for (QString& a : args) {
        a.replace(QStringLiteral("{journal}"), journal);
        a.replace(QStringLiteral("{dir}"), dir.path());
    }
    // Written for every row, this file gives not_a_journal a path that exists but holds plain
    // text.
    dir.put(QStringLiteral("notes.txt"), QByteArray("no journal\r\n"));
    const run_result r = run_xlg(args);
    EXPECT_EQ(r.code, GetParam().code) << r.err.toStdString();
    // Help is checked on standard output; every failing code is checked against standard error.
    const QString& text = GetParam().code == 0 ? r.out : r.err;
    EXPECT_TRUE(text.contains(QString::fromLatin1(GetParam().message))) << text.toStdString();
}

// Usage errors exit with 2: the wrong number of journals, bad dates or system number, or an
// unknown option. File errors exit with 1: a missing path, a directory, an unreadable journal or
// an unwritable output. --system 6 is accepted in nothing_matches, while 7 is refused here.
INSTANTIATE_TEST_SUITE_P(
    command_lines, alarms_usage,
    ::testing::Values(
        alarms_usage_case{"help_names_the_command", {QStringLiteral("--help")}, 0, "kestra-xlg alarms JOURNAL"},
        alarms_usage_case{"no_journal", {QStringLiteral("alarms")}, 2, "alarms needs at least one file"},
        alarms_usage_case{"two_journals", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("{journal}")}, 2, "one journal"},
        alarms_usage_case{"month_13", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--from"), QStringLiteral("2026-13-01")}, 2, "--from needs a date-time"},
        alarms_usage_case{"hour_25", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--to"), QStringLiteral("2026-12-13T25:00")}, 2, "--to needs a date-time"},
        alarms_usage_case{"from_without_value", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--from")}, 2, "--from needs a date-time"},
        alarms_usage_case{"to_before_from", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--from"), QStringLiteral("2026-12-14"), QStringLiteral("--to"), QStringLiteral("2026-12-13")}, 2, "--to is before --from"},
        alarms_usage_case{"system_7", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--system"), QStringLiteral("7")}, 2, "--system needs a system number"},
        alarms_usage_case{"system_not_a_number", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--system"), QStringLiteral("two")}, 2, "--system needs a system number"},
        alarms_usage_case{"curves_are_for_logs", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("--curves")}, 2, "unknown option \"--curves\""},
        alarms_usage_case{"missing_journal", {QStringLiteral("alarms"), QStringLiteral("{dir}/none.db")}, 1, "none.db: no such file"},
        alarms_usage_case{"directory", {QStringLiteral("alarms"), QStringLiteral("{dir}")}, 1, ": no such file"},
        alarms_usage_case{"not_a_journal", {QStringLiteral("alarms"), QStringLiteral("{dir}/notes.txt")}, 1, "notes.txt: cannot read"},
        alarms_usage_case{"output_cannot_be_written", {QStringLiteral("alarms"), QStringLiteral("{journal}"), QStringLiteral("-o"), QStringLiteral("{dir}/no/such/dir.csv")}, 1, "cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });
