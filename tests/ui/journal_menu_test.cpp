// The main window's menu opens the alarm journal window: made on first use, then shown again.
#include "main_window_fixture.h"
#include "ui/alarm/journal_window.h"
#include <QAction>

using namespace kestra;
using namespace kestra::test;

TEST_F(window_fixture, the_file_menu_opens_the_alarm_journal)
{
    window->show();
    child<QAction>(QStringLiteral("alarm_journal"))->trigger();
    auto* journal = child<journal_window>(QStringLiteral("AlarmJournal"));
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(journal->isVisible());
    EXPECT_TRUE(journal->isWindow());
    journal->hide();
    child<QAction>(QStringLiteral("alarm_journal"))->trigger();
    EXPECT_TRUE(journal->isVisible());
    EXPECT_EQ(window->findChildren<journal_window*>().size(), 1);
}
