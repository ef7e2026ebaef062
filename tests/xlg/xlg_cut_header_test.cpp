/*
 * Rebuilds Aft's first-day log as if power failed partway through the header, then checks that
 * info and export report the cut and still use what the file holds. The fixture keeps the header
 * up to and including the text "<ALAR" and appends everything after the "<LOG>" line. That drops
 * ALARMLEVEL, PREALARMLEVEL and OVERSPEED, and export is expected to put this file's values in
 * separate unscaled columns while Süd's files stay scaled.
 */
#include "xlg_fixture.h"
#include <algorithm>

using namespace kestra;
using namespace kestra::test;

namespace {

// Aft's first day as a power cut at "<ALAR" leaves it: the station appended the day's body to
// the header it found.
struct cut_header_fixture : xlg_fixture {
    QString cut_file;
    void SetUp() override
    {
        xlg_fixture::SetUp();
        const QString name = aft + QStringLiteral("/20190625Or_") + aft + QStringLiteral(".xlg");
        const QByteArray whole = dir.get(name);
        // +7 skips the seven characters of "<LOG>\r\n", so body starts at the first line after it.
        const QByteArray body = whole.mid(whole.indexOf("<LOG>\r\n") + 7);
        // +5 keeps "<ALAR" itself, so the header's last line is a truncated parameter name.
        dir.put(name, whole.left(whole.indexOf("<ALAR") + 5) + "\r\n" + body);
        cut_file = dir.file(name);
    }
};

TEST_F(cut_header_fixture, info_tells_where_the_header_was_cut_and_what_it_lacks)
{
    const run_result r = run_xlg({QStringLiteral("info"), cut_file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("header:    header cut short at line "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("missing: ALARMLEVEL, PREALARMLEVEL, OVERSPEED"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("REC1 2, REC2 0, REC3 0, comment 1, marker 1"))) << r.out.toStdString();
}

TEST_F(cut_header_fixture, export_goes_on_with_the_values_of_the_cut_file_unscaled_in_their_own_columns)
{
    const run_result r = run_xlg({QStringLiteral("export"), dir.path(), QStringLiteral("-o"), out("day.csv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("header cut short"))) << r.err.toStdString();
    const std::vector<csv_row> rows = table("day.csv");
    // Header plus the fixture's six records.
    ASSERT_EQ(rows.size(), 7u);
    const csv_row& columns = rows[0];
    // Index of a named header column, or columns.size() when it is absent, which the ASSERT_LT
    // below reports before any row is indexed with it.
    const auto at = [&](const char* name) { return size_t(std::find(columns.begin(), columns.end(), QString::fromLatin1(name)) - columns.begin()); };
    ASSERT_LT(at("T3 (unscaled)"), columns.size());
    // Aft's 23:59:58 record: its speed 1003 as recorded, not under a scaled column.
    EXPECT_EQ(rows[1][at("location")], aft);
    EXPECT_EQ(rows[1][at("T3 (unscaled)")], QStringLiteral("1003"));
    // Aft's row leaves the scaled speed column empty; row 2 is Süd's 23:59:58 record with base 20,
    // so its speed is 20*100+3.
    EXPECT_EQ(rows[1][at("Speed [rpm]")], QString());
    EXPECT_EQ(rows[2][at("Speed [rpm]")], QStringLiteral("2003"));
}

} // namespace
