// The station with its windows on an X server of the test's own, without a window manager, as
// an operator meets it: with each window the station can open on the screen, typed keys never
// confirm a new main alarm, the alarm window takes no keyboard focus (not even when the detail
// display it hides had it), and a click on its "confirm" acknowledges it. The keys and the click come through the X server (xdotool).
#include "sim_frames.h"
#include "sim_scenario.h"
#include "simulated_station.h"
#include "support/pty_pair.h"
#include "x_operator.h"
#include "xvfb_screen.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <functional>
#include <vector>

using namespace kestra::test;

namespace {

QByteArray status(int word1) { return kestra::sim::status_frame("V2.31", word1, 0, 0, 0, 0, false); }

const QByteArray confirmed = "Mainalarm confirmed by operator!";

struct alarm_over_every_window : simulated_station {
    std::unique_ptr<xvfb_screen> screen;

    std::unique_ptr<x_operator> op;

    QByteArray xdotool(const QStringList& arguments) { return op->xdotool(arguments); }
    QString find_window(const QString& title) { return op->find_window(title); }
    void type_into(const QString& window, const QStringList& keys) { op->type_into(window, keys); }
    QByteArray visible_titles() { return op->visible_titles(); }
    int times_confirmed() { return static_cast<int>(standard_output().count(confirmed)); }
};

struct opening {
    const char* from;         // the title of the window typed into
    QStringList keys;         // what is typed
    const char* opens;        // the title of the window it opens
    bool modal = true;
};

struct test_round {
    const char* what;
    std::vector<opening> windows;
};

} // namespace

TEST_F(alarm_over_every_window, with_any_window_open_keys_never_confirm_the_alarm_and_a_click_does)
{
    screen = std::make_unique<xvfb_screen>();
    ASSERT_TRUE(screen->ok()) << "Xvfb did not start";
    op = std::make_unique<x_operator>(*screen, [this](const std::function<bool()>& done) { return wait_until(done); });
    const pty_pair line;
    ASSERT_TRUE(line.ok());
    extra_settings = "COM1=" + line.slave_path().toUtf8() + "\n";
    write_settings(1);
    start_station_with_windows(screen->name());
    ASSERT_TRUE(wait_until([&] { return events().contains(";SRE 1 Measure started \r\n"); })) << state();
    line.write(status(kestra::sim::word1_ready));
    // With its parameter set the system has a detail display to open.
    line.write(kestra::sim::parameter_frame(kestra::sim::inline_six(), true));
    const QString main = QStringLiteral("Kestra Data Logger");
    ASSERT_FALSE(find_window(main).isEmpty()) << state();

    using kestra::sim::word1_alarm_lamp, kestra::sim::word1_main_alarm, kestra::sim::word1_main_alarm_dc;
    const auto S = [](const char* k) { return QString::fromLatin1(k); };
    // Each round opens its windows one from the other; a modal one blocks the window it was
    // opened from, so each round has one chain of them.
    const test_round rounds[] = {
        {"Setup", {{"Kestra Data Logger", {S("alt+s"), S("Return")}, "^Setup$"}}},
        {"scales", {{"Kestra Data Logger", {S("alt+s"), S("Down"), S("Return")}, "^Setup scale polardisplay$"}}},
        {"status window", {{"Kestra Data Logger", {S("ctrl+t")}, "^Status window$"}}},
        {"software info", {{"Kestra Data Logger", {S("alt+v"), S("Down"), S("Return")}, "^Software info$"}}},
        {"print dialog and its properties",
         {{"Kestra Data Logger", {S("alt+f"), S("Return")}, "^Select print$"},
          {"^Select print$", {S("Return")}, "^Print"},
          {"^Print", {S("alt+r")}, "Propert"}}},
        // Last the windows that stay open beside the main window; a new alarm hides the detail
        // display until it is asked for again.
        {"detail display",
         {{"Kestra Data Logger", {S("alt+v"), S("Down"), S("Down"), S("Right"), S("Down"), S("Return")}, "^Detailed Display", false}}},
        {"Modbus TCP setup",
         {{"Kestra Data Logger", {S("alt+s"), S("Down"), S("Down"), S("Down"), S("Down"), S("Return")},
           "Setup data transmission over Modbus TCP/IP", false}}},
    };
    int alarms = 0;
    for (const test_round& r : rounds) {
        SCOPED_TRACE(r.what);
        QStringList modals;
        for (const opening& o : r.windows) {
            const QString from = find_window(QString::fromLatin1(o.from));
            ASSERT_FALSE(from.isEmpty()) << o.from << state();
            type_into(from, o.keys);
            const QString opened = find_window(QString::fromLatin1(o.opens));
            ASSERT_FALSE(opened.isEmpty()) << o.opens << " did not open; on the screen: " << visible_titles().toStdString() << state();
            modals << opened;
        }
        const QString typing = modals.constLast();
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), typing});
        const QByteArray focus_before = xdotool({QStringLiteral("getwindowfocus")});

        line.write(status(kestra::sim::word1_ready | word1_alarm_lamp | word1_main_alarm | word1_main_alarm_dc));
        const auto shown = screen->wait_for_mapped("Mainalarm", 30000);
        ASSERT_TRUE(shown) << "no alarm window" << state();
        const QString alarm = QString::number(shown->window);
        const QByteArray focus_after = xdotool({QStringLiteral("getwindowfocus")});
        EXPECT_NE(focus_after, alarm.toLatin1()) << "the alarm took the keyboard";
        // A dialog keeps it; the detail display steps aside for the alarm, and the keyboard
        // goes where the X server sends it, never to the alarm unasked.
        if (r.windows.back().modal) {
            EXPECT_EQ(focus_after, focus_before) << "the dialog lost the keyboard";
        }
        // A Space typed on: it goes to the window the operator is typing in.
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        EXPECT_FALSE(wait_until([&] { return times_confirmed() > alarms; }, 1500)) << "a key confirmed the alarm";

        const QByteArray geometry = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), alarm});
        const auto value = [&geometry](const char* key) {
            const auto m = QRegularExpression(QString::fromLatin1(key) + QStringLiteral("=(\\d+)")).match(QString::fromLatin1(geometry));
            return m.captured(1).toInt();
        };
        // "confirm" spans the foot of the window.
        const int x = value("X") + value("WIDTH") / 2;
        const int y = value("Y") + value("HEIGHT") - 28;
        // One run: the click comes after the move (a --sync move would wait forever when the
        // pointer is already there).
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(wait_until([&] { return times_confirmed() > alarms; })) << "the click did not confirm" << state();
        ++alarms;
        EXPECT_TRUE(screen->wait_for_unmapped(shown->window, 30000));

        // The operator closes what the round opened, the last first; the alarm clears.
        for (qsizetype i = modals.size() - 1; i >= 0; --i) {
            if (r.windows[static_cast<size_t>(i)].modal)
                type_into(modals[i], {QStringLiteral("Escape")});
        }
        line.write(status(kestra::sim::word1_ready));
        ASSERT_TRUE(wait_until([&] { return static_cast<int>(events().toLower().count("main alarm off")) >= alarms; })) << state();
    }
    EXPECT_EQ(times_confirmed(), static_cast<int>(std::size(rounds)));
}
