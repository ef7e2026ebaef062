/*
 * Checks the --excel form of export against the default RFC 4180 form. The fixture adds a third
 * system whose location "=Engine" and two log comments begin with characters a spreadsheet reads
 * as a formula. With --excel each table must start with a UTF-8 byte-order mark, split fields on
 * ';', write decimals with a comma, give the UTC offset its own column after the local time, and
 * prefix such texts with an apostrophe. Without --excel the same texts and values come out as
 * written.
 */
#include "xlg_fixture.h"

using namespace kestra;
using namespace kestra::test;

namespace {

// A third system whose location and texts a spreadsheet would take for formulas.
struct excel_fixture : xlg_fixture {
    const QString formula = QStringLiteral("=Engine");
    void SetUp() override
    {
        xlg_fixture::SetUp();
        // System index 2, after the fixture's 0 and 1; its clock is set to 00:40, later than every
        // fixture record, so its one record comes last in the export.
        configure(2, formula);
        at(0, 40, 0, 26);
        start_logging(2);
        record(2, 30);
        log.write_log_comment(2, QStringLiteral("@ops +1 -2"));
        log.write_log_comment(2, QStringLiteral("-5 \u00B0C; \"cold\""));
    }
    std::vector<csv_row> spreadsheet_table(const char* name) const
    {
        const QByteArray bytes = dir.get(QString::fromLatin1(name));
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name << " has no UTF-8 byte-order mark";
        // Drops the three BOM bytes before parsing with ';' as separator; a failed parse yields an
        // empty table so the size assertions that follow fail.
        const auto rows = parse_csv(bytes.mid(3), QLatin1Char(';'));
        EXPECT_TRUE(rows.has_value()) << name << " is no ';' table";
        return rows.value_or(std::vector<csv_row>{});
    }
};

TEST_F(excel_fixture, excel_tables_use_semicolons_decimal_commas_a_bom_and_keep_formulas_text)
{
    const run_result r = run_xlg({QStringLiteral("export"), dir.path(), QStringLiteral("-o"), out("day.csv"),
                                  QStringLiteral("--events"), QStringLiteral("--curves"), QStringLiteral("--excel")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<csv_row> rows = spreadsheet_table("day.csv");
    // Header, the fixture's six records and this system's one record with base 30.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ((csv_row{rows[0].begin(), rows[0].begin() + 5}),
              (csv_row{QStringLiteral("time"), QStringLiteral("utc_offset"), QStringLiteral("seq"), QStringLiteral("location"),
                       QStringLiteral("Tsignal [% alarm]")}));
    // A local date-time a spreadsheet takes for a date, the offset beside it.
    EXPECT_EQ((csv_row{rows[2].begin(), rows[2].begin() + 2}),
              (csv_row{QStringLiteral("2019-06-25 23:59:58"), QStringLiteral("+02:00")}));
    // Süd's speed 2003 rpm and Tvoltage 0.21 mV, negative numbers unguarded.
    EXPECT_EQ((csv_row{rows[2].begin() + 3, rows[2].end()}),
              (csv_row{sud, QStringLiteral("20"), QStringLiteral("2003"), QStringLiteral("0,21"), QStringLiteral("-20"), QStringLiteral("0")}));
    // Location is column 3 here because utc_offset sits at column 1; Aft's comma needs no guard.
    EXPECT_EQ(rows[1][3], aft);
    // Row 7 is the third system's record, the latest in time, with its location guarded by a
    // leading apostrophe.
    EXPECT_EQ(rows[7][3], QStringLiteral("'") + formula);

    const std::vector<csv_row> events = spreadsheet_table("day_events.csv");
    // Event texts sit one column further right than in the default table for the same reason; the
    // two comments added last come last.
    std::vector<QString> texts = column(events, 5);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("'@ops +1 -2"));
    EXPECT_EQ(texts.back(), QStringLiteral("'-5 \u00B0C; \"cold\""));
    // Header plus Süd's REC2 and REC3 lines; the third system wrote no curves.
    EXPECT_EQ(spreadsheet_table("day_curves.csv").size(), 3u);
}

TEST_F(excel_fixture, the_default_table_stays_rfc_4180_with_points_and_texts_as_written)
{
    const run_result r = run_xlg({QStringLiteral("export"), dir.path(), QStringLiteral("-o"), out("day.csv"), QStringLiteral("--events")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(dir.get(QStringLiteral("day.csv")).startsWith("\xEF\xBB\xBF"));
    const std::vector<csv_row> rows = table("day.csv");
    ASSERT_EQ(rows.size(), 8u);
    // The default table keeps time and offset in one ISO 8601 field and uses a decimal point, so
    // Tvoltage is column 5 rather than 6.
    EXPECT_EQ(rows[2][0], QStringLiteral("2019-06-25T23:59:58+02:00"));
    EXPECT_EQ(rows[2][5], QStringLiteral("0.21"));
    EXPECT_EQ(rows[7][2], formula);
    EXPECT_EQ(column(table("day_events.csv"), 4).back(), QStringLiteral("-5 \u00B0C; \"cold\""));
}

} // namespace
