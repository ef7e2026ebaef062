// The journal window: its filter reaches the journal, the answer fills the table when it comes,
// and its export writes the rows of the filter.
#include "alarms/journal_fixture.h"
#include "platform/clock.h"
#include "support/csv_table.h"
#include "support/temp_workdir.h"
#include "ui/alarm/journal_table_model.h"
#include "ui/alarm/journal_window.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace kestra;
using namespace kestra::test;

namespace {

// Fixture: each test gets a fresh working directory, a manual clock at noon of journal_day_ms and
// a journal stored in that directory. Members are built in declaration order, so dir exists before
// journal asks it for the file path.
struct journal_window_test : ::testing::Test {
    temp_workdir dir;
    // Twelve hours after journal_day_ms, so the rows at hours 1 to 4 all lie before "now" and the
    // row 30 days back is far older.
    manual_clock clk{QDateTime::fromMSecsSinceEpoch(journal_day_ms + 12 * hour_ms)};
    alarm_journal journal{dir.file(QStringLiteral("alarm_journal.db"))};

    void SetUp() override
    {
        // The five rows are one on system 1 thirty days back, then hours 1 to 4 of the day: hour 1
        // on system 1 and hours 2 to 4 on system 2, with hour 3 acknowledged by "operator" and
        // hour 4 back to normal. The tests read which of these hours each filter keeps.
        journal.append(transition_at(journal_day_ms - 30 * 24 * hour_ms, 1, "main_alarm_dc"));
        journal.append(transition_at(journal_day_ms + 1 * hour_ms, 1, "main_alarm_dc"));
        journal.append(transition_at(journal_day_ms + 2 * hour_ms, 2, "pre_alarm"));
        journal.append(transition_at(journal_day_ms + 3 * hour_ms, 2, "main_alarm_dc", alarm_state::active_acknowledged, "operator"));
        journal.append(transition_at(journal_day_ms + 4 * hour_ms, 2, "pre_alarm", alarm_state::normal));
        // Called after the appends so the rows are in the journal before any window made by a test
        // asks for them.
        journal.wait_idle();
    }
    // Waits for the answer to the refresh the window asked for last.
    static void wait_refreshed(journal_window& w, const std::function<void()>& ask)
    {
        // The spy exists before ask runs, so a refreshed emitted while ask is still running is
        // counted and not missed.
        QSignalSpy spy(&w, &journal_window::refreshed);
        ask();
        // Inside a void helper a failed ASSERT returns only from the helper, and the calling test
        // goes on.
        ASSERT_TRUE(spy.wait(10000));
    }
    static std::vector<qint64> hours_shown(const journal_window& w)
    {
        std::vector<qint64> hours;
        // Turns each shown row into whole hours after journal_day_ms, e.g. journal_day_ms + 3 h
        // gives 3; integer division drops any minutes.
        for (const alarm_journal_row& r : w.table().rows())
            hours.push_back((r.utc_ms - journal_day_ms) / hour_ms);
        return hours;
    }
    static void choose(QComboBox* box, const QVariant& value)
    {
        ASSERT_NE(box, nullptr);
        // findData gives -1 when no entry carries the value, and the assert message names the
        // missing value.
        const int at = box->findData(value);
        ASSERT_GE(at, 0) << value.toString().toStdString();
        // Only the widget changes here; the table follows after a show click, a refresh() or an
        // export.
        box->setCurrentIndex(at);
    }
};

} // namespace

TEST_F(journal_window_test, shows_the_last_days_then_what_the_filter_keeps)
{
    // The spy below is made after the constructor and still sees the first answer, so the window
    // asks the journal on its own and the answer comes later through the event loop.
    auto w = std::make_unique<journal_window>(journal, clk);
    QSignalSpy first(w.get(), &journal_window::refreshed);
    ASSERT_TRUE(first.wait(10000));
    EXPECT_EQ(w->objectName(), QStringLiteral("AlarmJournal"));
    // The month-old row is outside the week the window opens on.
    EXPECT_EQ(hours_shown(*w), (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(w->status(), QStringLiteral("4 rows"));
    // Row 2 is the hour 3 transition, the one acknowledged by "operator".
    EXPECT_EQ(w->table().data(w->table().index(2, journal_table_model::by)).toString(), QStringLiteral("operator"));

    // The alarm choice offers what the journal holds.
    auto* alarm = w->findChild<QComboBox*>(QStringLiteral("journal_alarm"));
    // The alarm choice fills in later. Three entries are the two alarm names in the journal plus
    // one whose data is an empty string, which choose(alarm, QString()) later picks to drop the
    // alarm filter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarm->count() == 3; }, 10000));
    // System 2 with pre_alarm leaves only hours 2 and 4.
    choose(w->findChild<QComboBox*>(QStringLiteral("journal_system")), 2);
    choose(alarm, QStringLiteral("pre_alarm"));
    wait_refreshed(*w, [&] { w->findChild<QPushButton*>(QStringLiteral("journal_show"))->click(); });
    EXPECT_EQ(hours_shown(*w), (std::vector<qint64>{2, 4}));

    auto* from = w->findChild<QDateTimeEdit*>(QStringLiteral("journal_from"));
    auto* to = w->findChild<QDateTimeEdit*>(QStringLiteral("journal_to"));
    // From hour 3 to hour 4, still on system 2, with the alarm filter cleared just below.
    from->setDateTime(QDateTime::fromMSecsSinceEpoch(journal_day_ms + 3 * hour_ms));
    to->setDateTime(QDateTime::fromMSecsSinceEpoch(journal_day_ms + 4 * hour_ms));
    choose(alarm, QString());
    // refresh() takes the same path as the show button.
    wait_refreshed(*w, [&] { w->refresh(); });
    // Both ends included.
    EXPECT_EQ(hours_shown(*w), (std::vector<qint64>{3, 4}));
}

TEST_F(journal_window_test, exports_the_rows_of_the_filter_as_csv)
{
    journal_window w(journal, clk);
    // No refresh is awaited, so the export reads the filter from the widgets and not from the
    // table. System 2 has hours 2, 3 and 4: three rows plus the header gives four CSV lines.
    choose(w.findChild<QComboBox*>(QStringLiteral("journal_system")), 2);
    QSignalSpy exported(&w, &journal_window::exported);
    const QString path = dir.file(QStringLiteral("export.csv"));
    w.export_to(path);
    ASSERT_TRUE(exported.wait(10000));
    // The signal carries an error text that is empty on success.
    EXPECT_EQ(exported.first().first().toString(), QString());
    const auto rows = parse_csv(dir.get(QStringLiteral("export.csv")));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0][0], QStringLiteral("time"));
    EXPECT_EQ((*rows)[1][4], QStringLiteral("pre_alarm"));
    EXPECT_EQ(w.status(), QStringLiteral("3 rows exported to ") + path);

    // The directories on this path do not exist, so the write fails.
    w.export_to(dir.file(QStringLiteral("no/such/dir/export.csv")));
    // wait() waits for a new emission, so last() is the failed export and not the first one.
    ASSERT_TRUE(exported.wait(10000));
    EXPECT_FALSE(exported.last().first().toString().isEmpty());
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("Export failed: "))) << w.status().toStdString();
}

TEST(journal_window_damaged, says_the_journal_cannot_be_read)
{
    temp_workdir dir;
    // 8192 bytes of 'x' are no readable journal file. The window must still answer its first
    // refresh, with the error in its status and an empty table.
    dir.put(QStringLiteral("alarm_journal.db"), QByteArray(8192, 'x'));
    alarm_journal journal(dir.file(QStringLiteral("alarm_journal.db")));
    manual_clock clk;
    journal_window w(journal, clk);
    QSignalSpy spy(&w, &journal_window::refreshed);
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("The journal cannot be read: "))) << w.status().toStdString();
    EXPECT_EQ(w.table().rowCount(), 0);
}
