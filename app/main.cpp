// kestra-logger: the station. Runs in the working directory that holds Kestra-Logger.ini.
// --headless runs the same core without windows: status lines go to standard output, the trace
// to standard error.
#include "config/password.h"
#include "gateway/modbus_gateway.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/service_journal.h"
#include "platform/service_notify.h"
#include "platform/stop_signals.h"
#include "platform/terminal_password.h"
#include "access/user_command.h"
#include "platform/time_zone_pin.h"
#include "platform/trace.h"
#include "station/journal_entries.h"
#include "station/service_status.h"
#include "station/station.h"
#include "ui/alarm/alarm_window.h"
#include "ui/main/display_check.h"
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
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include <termios.h>
#include <unistd.h>
#include <cstring>
#include <memory>

namespace {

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

// Status lines go to standard output; under the service manager, whose journal that stream is,
// they go to the journal directly with their priority and fields, and so does every change of an
// alarm's state. A line the journal refuses still reaches the stream.
void print_status_lines(kestra::station& st, bool to_journal)
{
    if (!to_journal) {
        QObject::connect(&st.status(), &kestra::status_text::line_appended, &print_status_line);
        return;
    }
    QObject::connect(&st.status(), &kestra::status_text::line_appended, [](const QString& line) {
        if (!kestra::send_to_journal(kestra::status_line_entry(line)))
            print_status_line(line);
    });
    QObject::connect(&st.alarms(), &kestra::alarm_list::transition, [](const kestra::alarm_transition& change) {
        kestra::send_to_journal(kestra::alarm_transition_entry(change));
    });
}

int run_headless(QCoreApplication& app, bool start_all)
{
    kestra::system_clock clock;
    kestra::headless_prompts prompts;
    kestra::station st(QDir::currentPath(), clock, prompts);
    print_status_lines(st, kestra::stream_is_journal(STDOUT_FILENO));
    st.gateway().mirror_status_to_trace();
    // Run as a service, the manager hears when the station is up, how many systems log, and a
    // ping from the event loop; connected first, so it hears of a stop before the stop work.
    kestra::service_notify service;
    // From a terminal SIGHUP is the session dropping: a stop. The service manager's SIGHUP is
    // its reload, and a stop there would leave the station down (Restart=on-failure).
    kestra::stop_signals stops(service.listening() ? kestra::stop_signals::hangup::reloads
                                                   : kestra::stop_signals::hangup::stops);
    QObject::connect(&stops, &kestra::stop_signals::stop_requested, &service, &kestra::service_notify::stopping);
    QObject::connect(&stops, &kestra::stop_signals::reload_requested, &st, [&] {
        service.reloading();
        st.reload_settings();
        service.ready(kestra::service_status_text(st.globals()));
    });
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

// The options, once: the parser takes them and --help prints them, so the two cannot differ.
struct option_text {
    QStringList names;
    QString value;
    QString description;
};

const std::vector<option_text>& options()
{
    static const std::vector<option_text> list{
        {{QStringLiteral("headless")}, {}, QStringLiteral("Run without windows: status lines on standard output (or the journal), the trace on standard error.")},
        {{QStringLiteral("start-all")}, {}, QStringLiteral("Start every configured channel, whatever autostart says.")},
        {{QStringLiteral("workdir")}, QStringLiteral("dir"), QStringLiteral("Working directory holding Kestra-Logger.ini (default: the current directory).")},
        {{QStringLiteral("no-trace")}, {}, QStringLiteral("Switch the developer trace off.")},
        {{QStringLiteral("hash-password")}, {}, QStringLiteral("Read a password from standard input and print its hash for [Web] users.")},
        {{QStringLiteral("user")}, QStringLiteral("command"), QStringLiteral("Keep the user accounts: add NAME --role ROLE, passwd NAME, disable NAME, enable NAME, remove NAME, list (see docs/accounts.md).")},
        {{QStringLiteral("role")}, QStringLiteral("role"), QStringLiteral("The role of --user add: viewer, watchkeeper, engineer or administrator.")},
        {{QStringLiteral("web-sessions")}, QStringLiteral("end"), QStringLiteral("end: end every browser session of the running station.")},
        {{QStringLiteral("screenshot")}, QStringLiteral("file"), QStringLiteral("Save the main window as a PNG after --screenshot-after ms, then end.")},
        {{QStringLiteral("screenshot-after")}, QStringLiteral("ms"), QStringLiteral("Delay of --screenshot in ms (default 10000).")},
        {{QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("Print this help and exit.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, {}, QStringLiteral("Print the version and exit.")},
    };
    return list;
}

QString help_text()
{
    QString text = QStringLiteral("Usage: kestra-logger [OPTION]...\n"
                                  "Kestra Data Logger station: receives the frames of up to six Evaluator units, logs them,\n"
                                  "raises alarms and mirrors the values into Modbus TCP, MQTT and a browser view.\n"
                                  "It runs in the working directory that holds Kestra-Logger.ini.\n\nOptions:\n");
    for (const option_text& o : options()) {
        QStringList spelled;
        for (const QString& n : o.names)
            spelled << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString left = QStringLiteral("  ") + spelled.join(QStringLiteral(", "));
        if (!o.value.isEmpty())
            left += QLatin1Char(' ') + o.value.toUpper();
        text += left.leftJustified(26) + (left.size() >= 26 ? QStringLiteral("\n") + QString(26, QLatin1Char(' ')) : QString())
                + o.description + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit status: 0 stopped normally, 1 failed, 2 usage (a bad option, no display without --headless).\n");
    return text;
}

void write_out(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int usage_error(const QString& what)
{
    write_out(stderr, QStringLiteral("kestra-logger: ") + what + QStringLiteral("\n(kestra-logger --help lists the options)\n"));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything about the command line is settled before a display is touched: a usage error,
    // the help and the version need none, and must not die with the display.
    QCoreApplication::setApplicationName(QStringLiteral("kestra-logger"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRA_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    for (const option_text& o : options())
        parser.addOption(o.value.isEmpty() ? QCommandLineOption(o.names, o.description)
                                           : QCommandLineOption(o.names, o.description, o.value));
    if (!parser.parse(arguments))
        return usage_error(parser.errorText());
    // Accounts are kept from a shell, beside a running station, without a display; their names
    // follow the command as arguments of its own.
    if (const std::optional<int> code = kestra::run_account_command(argc, argv))
        return *code;
    if (!parser.positionalArguments().isEmpty())
        return usage_error(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(QStringLiteral("help"))) {
        write_out(stdout, help_text());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        write_out(stdout, QStringLiteral("kestra-logger " KESTRA_VERSION "\n"));
        return 0;
    }
    if (parser.isSet(QStringLiteral("hash-password")))
        return print_password_hash();
    bool delay_ok = true;
    const int shot_after = parser.isSet(QStringLiteral("screenshot-after"))
                               ? parser.value(QStringLiteral("screenshot-after")).toInt(&delay_ok)
                               : 10000;
    if (!delay_ok || shot_after < 0)
        return usage_error(QStringLiteral("--screenshot-after needs a number of milliseconds"));
    if (parser.isSet(QStringLiteral("no-trace")))
        kestra::set_trace_enabled(false);
    if (parser.isSet(QStringLiteral("workdir")) && !QDir::setCurrent(parser.value(QStringLiteral("workdir")))) {
        std::fprintf(stderr, "kestra-logger: cannot change to the working directory %s\n",
                     qPrintable(parser.value(QStringLiteral("workdir"))));
        return 2;
    }
    const bool headless = parser.isSet(QStringLiteral("headless"));
    if (!headless) {
        if (const QString reason = kestra::missing_display_reason(); !reason.isEmpty()) {
            write_out(stderr, QStringLiteral("kestra-logger: ") + reason
                                  + QStringLiteral(": --headless runs the station without windows (xvfb-run gives it a virtual display)\n"));
            return 2;
        }
    }
    const bool start_all = parser.isSet(QStringLiteral("start-all"));
    // Every time stamp is local time; the zone file is read once, not once per stamp.
    const kestra::time_zone_pin zone;
    if (headless) {
        QCoreApplication app(argc, argv);
        return run_headless(app, start_all);
    }
    QApplication app(argc, argv);
    const screenshot_request shot{parser.value(QStringLiteral("screenshot")), shot_after};
    return run_windows(app, start_all, shot);
}
