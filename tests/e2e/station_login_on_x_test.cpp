// The station with user accounts on an X server of the test's own, driven as an operator drives
// it (xdotool): Setup asks for a login, a main alarm is acknowledged with nobody logged in (and
// the journal says "station screen"), a login is made through the dialog and lapses when idle.
#include "access/user_admin.h"
#include "access/users_file.h"
#include "sim_frames.h"
#include "sim_scenario.h"
#include "simulated_station.h"
#include "support/pty_pair.h"
#include "x_operator.h"
#include "xvfb_screen.h"
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace kestra;
using namespace kestra::test;

namespace {

QByteArray status(int word1) { return kestra::sim::status_frame("V2.31", word1, 0, 0, 0, 0, false); }

QByteArray journal_acknowledgers(const QString& path)
{
    QProcess q;
    q.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path,
                                        QStringLiteral("SELECT DISTINCT acknowledged_by FROM alarm_journal WHERE acknowledged_by <> ''")});
    q.waitForFinished(30000);
    return q.readAllStandardOutput().trimmed();
}

struct station_login_on_x : simulated_station {};

TEST_F(station_login_on_x, setup_asks_for_a_login_alarms_do_not_and_an_idle_login_lapses)
{
    xvfb_screen screen;
    ASSERT_TRUE(screen.ok()) << "Xvfb did not start";
    const x_operator op(screen, [this](const std::function<bool()>& done) { return wait_until(done); });
    const pty_pair line;
    ASSERT_TRUE(line.ok());
    users_table users;
    ASSERT_TRUE(user_admin(users, 12, QDateTime::currentDateTimeUtc()).add(QStringLiteral("ed"), role::engineer, QStringLiteral("engine room seven")).ok);
    ASSERT_TRUE(save_users_file(dir.file(QStringLiteral("kestra-users.conf")), users).isEmpty());
    extra_settings = "COM1=" + line.slave_path().toUtf8() + "\n[Security]\nidle_logout_s=10\n";
    write_settings(1);
    start_station_with_windows(screen.name());
    ASSERT_TRUE(wait_until([&] { return events().contains(";SRE 1 Measure started \r\n"); })) << state();
    line.write(status(kestra::sim::word1_ready));
    const QString main = op.find_window(QStringLiteral("Kestra Data Logger"));
    ASSERT_FALSE(main.isEmpty()) << state();

    // Setup: the login comes instead, naming the role.
    op.type_into(main, {QStringLiteral("alt+s"), QStringLiteral("Return")});
    const QString login = op.find_window(QStringLiteral("^Log in$"));
    ASSERT_FALSE(login.isEmpty()) << "no login for Setup; on the screen: " << op.visible_titles().toStdString();
    op.type_into(login, {QStringLiteral("Escape")});

    // A main alarm with nobody logged in: the alarm window's confirm acknowledges it.
    using kestra::sim::word1_alarm_lamp, kestra::sim::word1_main_alarm, kestra::sim::word1_main_alarm_dc;
    line.write(status(kestra::sim::word1_ready | word1_alarm_lamp | word1_main_alarm | word1_main_alarm_dc));
    const auto shown = screen.wait_for_mapped("Mainalarm", 30000);
    ASSERT_TRUE(shown) << "no alarm window" << state();
    const QByteArray geometry = op.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(shown->window)});
    const auto value = [&geometry](const char* key) {
        return QRegularExpression(QString::fromLatin1(key) + QStringLiteral("=(\\d+)")).match(QString::fromLatin1(geometry)).captured(1).toInt();
    };
    op.xdotool({QStringLiteral("mousemove"), QString::number(value("X") + value("WIDTH") / 2), QString::number(value("Y") + value("HEIGHT") - 28),
                QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(wait_until([&] { return standard_output().contains("Mainalarm confirmed by operator!"); })) << state();
    ASSERT_TRUE(wait_until([&] { return journal_acknowledgers(dir.file(QStringLiteral("alarm_journal.db"))) == "station screen"; }))
        << journal_acknowledgers(dir.file(QStringLiteral("alarm_journal.db"))).toStdString();

    // A login through the dialog, then ten seconds without a key or a click.
    op.type_into(main, {QStringLiteral("ctrl+l")});
    const QString again = op.find_window(QStringLiteral("^Log in$"));
    ASSERT_FALSE(again.isEmpty());
    op.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), again});
    op.type_text(QStringLiteral("ed"));
    op.xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    op.type_text(QStringLiteral("engine room seven"));
    op.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(wait_until([&] { return events().contains("User ed logged in at the station screen (engineer)"); })) << state();
    ASSERT_TRUE(wait_until([&] { return events().contains("User ed logged out at the station screen (idle for 10 s)"); }, 30000)) << state();
}

} // namespace
