// window_shots [--size WxH] DIR: the main window of a running station (two engines with
// live-looking values, the second in main alarm) and its alarm window, saved as
// DIR/main_window.png and DIR/alarm_window.png, and the alarm window over an open Setup dialog as
// DIR/alarm_over_setup.png, and the alarm list with twenty alarms over the main window as
// DIR/alarm_list_over_main.png. --size sets the main window's size (default
// 1280x1024), to see it at the smallest screen the station accepts or at a large one. The
// station has user accounts: the login dialog as Setup asks for it and the administrator's Users
// window are saved as DIR/login_dialog.png and DIR/users_window.png.
#include "../save_widget_png.h"
#include "link/commands.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "ui/alarm/alarm_list_window.h"
#include "ui/alarm/alarm_window.h"
#include "ui/main/main_window.h"
#include "access/user_admin.h"
#include "access/users_file.h"
#include "config/password.h"
#include "ui/config/users_window.h"
#include "ui/main/login_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace kestra;

namespace {

QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

// Two engines; their measurement logs go into the working directory, which is thrown away.
QByteArray settings_text(const QString& workdir)
{
    const QByteArray logs = workdir.toUtf8() + '/';
    return "[Kestra-Logger]\r\nmax_sensors= 2\r\ncomport 1= 3\r\ncomport 2= 4\r\nupd_periode= 250\r\n"
           "location 1=Engine 1\r\nlocation 2=Engine 2\r\nxy_tha= 1\r\nxy_tmv= 0\r\nxy_theff= 1\r\nxy_theff_AC= 1\r\n"
           "logpath 1=" + logs + "\r\nlogpath 2=" + logs + "\r\n";
}

// The first Evaluator's parameter set: an advanced unit with its limits.
QByteArray parameter_frame()
{
    return frame(":06" + QByteArray("0003") + "0050" + "02D0" + "0339" + "0004" + "0006" + "0004"
                 + QByteArray("010502030604") + QByteArray(36, '0') + QByteArray(96, '0') + "0000" + "00000000" + "00"
                 + "0000" + "0000" + "0000" + "V2.09     " + "0000" + "0000" + "0000" + "0000" + "0000" + "0000"
                 + "EVA00001" + "0050");
}

// A minute of measurements on both lines, one chart refresh per frame pair.
void feed(station& st, manual_clock& clk, std::array<test::fake_serial_port*, channel_count>& ports)
{
    ports[0]->receive(parameter_frame());
    for (int k = 0; k < 240; ++k) {
        const int w1 = 32768 + 400 + (k % 40) * 10;
        ports[0]->receive(frame(":01" + QByteArray::number(w1, 16).toUpper() + "1C2A" + "0000" + "8120" + "0190" + "00C8"));
        ports[1]->receive(frame(":01" + QByteArray::number(w1 + 300, 16).toUpper() + "1B58" + "0000" + "8100" + "01F4" + "0096"));
        st.chart_refresh_tick();
        clk.advance_ms(250);
    }
    ports[1]->receive(frame(":08" "V1.23" "C0E2" "0000" "0000" "01" "0000" "0000"));
}

// Twenty alarms in their three looks over the main window: most active and unacknowledged (in
// their red phase), two acknowledged, three cleared before anybody acknowledged them.
bool save_alarm_list_shot(station& st, main_window& window, const QString& out)
{
    alarm_list& alarms = st.alarms();
    alarms.update(1, 0xE10F, 0xF01C, true, QStringLiteral("Engine 1"));
    alarms.update(2, 0xC0E2, 0x0020, false, QStringLiteral("Engine 2"));
    alarms.acknowledge(1, QStringLiteral("overspeed"), QStringLiteral("operator"));
    alarms.acknowledge(1, QStringLiteral("main_alarm_dc"), QStringLiteral("operator"));
    alarms.update(1, 0xE10A, 0xE01C, true, QStringLiteral("Engine 1"));
    alarm_list_window& list = window.alarm_list();
    list.move(window.geometry().center() - list.rect().center());
    list.show_without_focus();
    list.flash_tick();
    QImage screen(window.size(), QImage::Format_RGB32);
    QPainter painter(&screen);
    painter.drawPixmap(0, 0, window.grab());
    painter.drawPixmap(list.geometry().topLeft() - window.geometry().topLeft(), list.grab());
    painter.end();
    const QString path = out + QStringLiteral("/alarm_list_over_main.png");
    const bool saved = alarms.rows().size() >= 20 && screen.save(path);
    QTextStream(stderr) << (saved ? "wrote " : "could not write ") << path << " (" << alarms.rows().size() << " alarms)\n";
    list.hide();
    return saved;
}

// Three accounts; the hashes of an earlier count, so the shots need no time.
bool write_users(const QString& workdir)
{
    users_table t;
    const QString stamp = QStringLiteral("2026-12-14T08:30:00Z");
    for (const auto& [name, r] : {std::pair{QStringLiteral("ada"), role::administrator}, std::pair{QStringLiteral("ed"), role::engineer},
                                  std::pair{QStringLiteral("wanda"), role::watchkeeper}})
        t.users.push_back({name, r, hash_password(QStringLiteral("window shots only"), 1000), false, false, stamp, stamp});
    t.users.back().disabled = true;
    return save_users_file(workdir + QStringLiteral("/kestra-users.conf"), t).isEmpty();
}

bool save_access_shots(station& st, main_window& window, const QString& out)
{
    login_dialog login(st.access(), action::setup, &window);
    login.show();
    bool ok = save_widget_png(login, out + QStringLiteral("/login_dialog.png"));
    login.hide();
    bool in = false;
    st.access().log_in(QStringLiteral("ada"), QStringLiteral("window shots only"), [&in](const login_result& r) { in = r.accepted(); });
    st.access().wait_for_worker();
    users_window users(st.access(), &window);
    users.show();
    ok = in && save_widget_png(users, out + QStringLiteral("/users_window.png")) && ok;
    users.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Size of the main window (default 1280x1024)."),
                      QStringLiteral("WxH"), QStringLiteral("1280x1024")});
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("Where the PNG files go (default: here)."));
    parser.process(app);
    const QStringList size_parts = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize size = size_parts.size() == 2 ? QSize(size_parts[0].toInt(), size_parts[1].toInt()) : QSize();
    if (size.width() < 100 || size.height() < 100) {
        QTextStream(stderr) << "window_shots: --size wants WxH, e.g. 1272x937\n";
        return 2;
    }
    const QString out = parser.positionalArguments().value(0, QDir::currentPath());
    QTemporaryDir workdir;
    QFile ini(workdir.filePath(QStringLiteral("Kestra-Logger.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(settings_text(workdir.path())) < 0)
        return 1;
    ini.close();
    if (!write_users(workdir.path()))
        return 1;

    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    headless_prompts prompts;
    std::array<test::fake_serial_port*, channel_count> ports{};
    station st(workdir.path(), clk, prompts, nullptr, [&ports](int slot) {
        auto p = std::make_unique<test::fake_serial_port>();
        ports[static_cast<size_t>(slot)] = p.get();
        return p;
    });
    main_window window(st);
    st.start_up({nullptr, [&window] { window.set_up_panels(); }, nullptr});
    window.resize(size);
    st.control().startstop();
    st.stop_chart_timer(); // the samples come from feed(), on the manual clock
    feed(st, clk, ports);
    window.show();

    // Saved from the event loop, once the window has taken the core's changes and laid out.
    bool ok = false;
    QTimer::singleShot(0, &app, [&] {
        ok = save_widget_png(window, out + QStringLiteral("/main_window.png"));
        ok = save_widget_png(window.alarm(), out + QStringLiteral("/alarm_window.png")) && ok;
        ok = save_alarm_list_shot(st, window, out) && ok;
        // Logged in as the administrator from here on, so Setup opens at once.
        ok = save_access_shots(st, window, out) && ok;
        // The alarm as the operator meets it while Setup is open: the dialog's own loop runs
        // until the picture is taken.
        QTimer::singleShot(300, &app, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            window.alarm().open_window();
            QImage screen(window.size(), QImage::Format_RGB32);
            screen.fill(Qt::darkGray);
            QPainter painter(&screen);
            for (QWidget* w : {static_cast<QWidget*>(&window), dialog, static_cast<QWidget*>(&window.alarm())})
                if (w && w->isVisible())
                    painter.drawPixmap(w->geometry().topLeft() - window.geometry().topLeft(), w->grab());
            painter.end();
            const QString path = out + QStringLiteral("/alarm_over_setup.png");
            const bool saved = dialog && screen.save(path);
            QTextStream(stderr) << (saved ? "wrote " : "could not write ") << path << '\n';
            ok = saved && ok;
            if (dialog)
                dialog->close();
            app.quit();
        });
        if (auto* setup = window.findChild<QAction*>(QStringLiteral("setup")))
            setup->trigger();
    });
    app.exec();
    return ok ? 0 : 1;
}
