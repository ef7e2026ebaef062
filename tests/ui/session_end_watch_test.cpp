// The desktop session and a logging station: "save session" leaves it logging, the session
// really ending stops it without a password question nobody could answer.
#include "main_window_fixture.h"
#include "ui/main/session_end_watch.h"
#include <QAction>
#include <QEvent>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

struct session_fixture : window_fixture {
    QObject application; // stands for the application object the desktop talks to
    void SetUp() override
    {
        window_fixture::SetUp();
        child<QAction>(QStringLiteral("startstop"))->trigger();
        ASSERT_TRUE(st->globals().logging_active);
    }
};

TEST_F(session_fixture, saving_the_session_keeps_the_station_logging)
{
    session_end_watch watch(*st, &application);
    watch.commit_data_requested();
    watch.commit_data_requested();
    EXPECT_FALSE(st->ending());
    EXPECT_TRUE(st->globals().logging_active);
    EXPECT_EQ(prompts.stop_questions, 0);
}

TEST_F(session_fixture, the_session_ending_stops_the_station_without_asking)
{
    session_end_watch watch(*st, &application);
    QObject elsewhere;
    QEvent quit_elsewhere(QEvent::Quit);
    QCoreApplication::sendEvent(&elsewhere, &quit_elsewhere);
    EXPECT_FALSE(st->ending()) << "only the application's quit is the session's";

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(&application, &quit);
    EXPECT_TRUE(st->ending());
    // The window closing next (the desktop closes every window) asks nobody for the password.
    window->close();
    EXPECT_EQ(prompts.stop_questions, 0);
}

} // namespace
