// kestra-logger: the station. Runs in the working directory that holds Kestra-Logger.ini.
// --headless runs the same core without windows: status lines go to standard output, the trace
// to standard error.
#include "config/password.h"
#include "gateway/modbus_gateway.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/service_notify.h"
#include "platform/stop_signals.h"
#include "platform/terminal_password.h"
#include "access/user_command.h"
#include "platform/time_zone_pin.h"
#include "platform/trace.h"
#include "station/service_status.h"
#include "station/station.h"
#include "ui/alarm/alarm_window.h"
#include "ui/main/gui_prompts.h"
#include "ui/main/main_window.h"
#include "ui/main/screen_check.h"
#include "ui/main/session_end_watch.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool has_flag(int argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}

// --hash-password: one line from standard input, not echoed at a terminal, printed as the hash
// a [Web] users entry takes. The password itself is never printed.
int print_password_hash()
{
    const std::optional<QString> line = kestra::read_secret_line("Password: ");
    if (!line || line->isEmpty()) {
        std::fputs("kestra-logger: no password given\n", stderr);
        return 2;
    }
    const QByteArray hash = kestra::hash_password(*line).toUtf8();
    std::fwrite(hash.constData(), 1, static_cast<size_t>(hash.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

void print_status_line(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A stop signal ends the station as a confirmed stop: the stop event, then the process ends.
void end_on_stop_signal(kestra::stop_signals& stops, kestra::station& st)
{
    QObject::connect(&stops, &kestra::stop_signals::stop_requested, &st, [&st](int) {
        st.request_close(true);
        QCoreApplication::exit(0);
    });
}

void start_all_if_asked(kestra::station& st, bool start_all)
{
    if (start_all && !st.globals().logging_active)
        st.control().startstop();
}

int run_headless(QCoreApplication& app, bool start_all)
{
    kestra::system_clock clock;
    kestra::headless_prompts prompts;
    kestra::station st(QDir::currentPath(), clock, prompts);
    QObject::connect(&st.status(), &kestra::status_text::line_appended, &print_status_line);
    st.gateway().mirror_status_to_trace();
    kestra::stop_signals stops(kestra::stop_signals::hangup::stops);
    // Run as a service, the manager hears when the station is up, how many systems log, and a
    // ping from the event loop; connected first, so it hears of a stop before the stop work.
    kestra::service_notify service;
    QObject::connect(&stops, &kestra::stop_signals::stop_requested, &service, &kestra::service_notify::stopping);
    end_on_stop_signal(stops, st);
    st.start_up();
    start_all_if_asked(st, start_all);
    QObject::connect(&st, &kestra::station::menus_changed, &service,
                     [&] { service.set_status(kestra::service_status_text(st.globals())); });
    service.ready(kestra::service_status_text(st.globals()));
    return app.exec();
}

// Grabs the main window into a PNG after a delay and ends the station: for looking at the
// station as it runs, in screenshots of documentation and checks.
struct screenshot_request {
    QString file;
    int after_ms = 0;
};

int run_windows(QApplication& app, bool start_all, const screenshot_request& shot)
{
    kestra::system_clock clock;
    kestra::gui_prompts prompts;
    kestra::station st(QDir::currentPath(), clock, prompts);
    prompts.set_stop_logic(&st.stop_logic());
    prompts.set_access(&st.access());
    kestra::main_window window(st);
    prompts.set_parent(&window);
    // Started from a terminal, the status lines show there too, as without windows.
    QObject::connect(&st.status(), &kestra::status_text::line_appended, &print_status_line);
    kestra::stop_signals stops;
    end_on_stop_signal(stops, st);
    kestra::session_end_watch session(st, &app);

    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().size() : QSize();
    // The small-screen warning waits for nobody: an unattended start logs as configured.
    kestra::station::start_up_hooks hooks{[&] {
                                              kestra::show_screen_warning(screen, &window);
                                              return true;
                                          },
                                          [&] { window.set_up_panels(); }, nullptr};
    if (!st.start_up(hooks))
        return 0;
    start_all_if_asked(st, start_all);
    window.refill_charts();
    window.showMaximized();
    if (!shot.file.isEmpty()) {
        QTimer::singleShot(shot.after_ms, &window, [&] {
            window.grab().save(shot.file);
            if (window.alarm().isVisible())
                window.alarm().grab().save(QFileInfo(shot.file).path() + QStringLiteral("/alarm-") + QFileInfo(shot.file).fileName());
            st.request_close(true);
            QCoreApplication::exit(0);
        });
    }
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the options are parsed; headless needs no display,
    // nor do the version and the help, which a service host or a package check asks for.
    if (has_flag(argc, argv, "--hash-password"))
        return print_password_hash();
    // Accounts are kept from a shell, beside a running station, without a display.
    if (const std::optional<int> code = kestra::run_account_command(argc, argv))
        return *code;
    const bool headless = has_flag(argc, argv, "--headless");
    const bool no_display = headless || has_flag(argc, argv, "--version") || has_flag(argc, argv, "-v")
                            || has_flag(argc, argv, "--help") || has_flag(argc, argv, "-h");
    std::unique_ptr<QCoreApplication> app = no_display ? std::make_unique<QCoreApplication>(argc, argv)
                                                       : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestra-logger"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestra Data Logger station"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run without windows.")});
    parser.addOption({QStringLiteral("start-all"), QStringLiteral("Start every configured channel, whatever autostart says.")});
    parser.addOption({QStringLiteral("hash-password"), QStringLiteral("Read a password from standard input and print its hash for [Web] users.")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Keep the user accounts: add NAME --role ROLE, passwd NAME, disable NAME, "
                                                             "enable NAME, remove NAME, list (see docs/accounts.md)."),
                      QStringLiteral("command")});
    parser.addOption({QStringLiteral("role"), QStringLiteral("The role of --user add: viewer, watchkeeper, engineer or administrator."),
                      QStringLiteral("role")});
    parser.addOption({QStringLiteral("web-sessions"), QStringLiteral("end: end every browser session of the running station."),
                      QStringLiteral("end")});
    parser.addOption({QStringLiteral("no-trace"), QStringLiteral("Switch the developer trace off.")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Save the main window as a PNG after --screenshot-after ms, then end."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("screenshot-after"), QStringLiteral("Delay of --screenshot in ms (default 10000)."),
                      QStringLiteral("ms"), QStringLiteral("10000")});
    parser.addOption({QStringLiteral("workdir"), QStringLiteral("Working directory holding Kestra-Logger.ini."),
                      QStringLiteral("dir")});
    parser.process(*app);

    if (parser.isSet(QStringLiteral("no-trace")))
        kestra::set_trace_enabled(false);
    if (parser.isSet(QStringLiteral("workdir")) && !QDir::setCurrent(parser.value(QStringLiteral("workdir")))) {
        std::fprintf(stderr, "kestra-logger: cannot change to the working directory %s\n",
                     qPrintable(parser.value(QStringLiteral("workdir"))));
        return 2;
    }
    const bool start_all = parser.isSet(QStringLiteral("start-all"));
    // Every time stamp is local time; the zone file is read once, not once per stamp.
    const kestra::time_zone_pin zone;
    if (headless)
        return run_headless(*app, start_all);
    const screenshot_request shot{parser.value(QStringLiteral("screenshot")),
                                  parser.value(QStringLiteral("screenshot-after")).toInt()};
    return run_windows(static_cast<QApplication&>(*app), start_all, shot);
}
