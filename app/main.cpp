// kestra-logger: the station. Runs in the working directory that holds Kestra-Logger.ini.
// --headless runs the same core without windows: status lines go to standard output, the trace
// to standard error.
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/stop_signals.h"
#include "platform/trace.h"
#include "station/station.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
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

void print_status_line(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the options are parsed; headless needs no display.
    const bool headless = has_flag(argc, argv, "--headless");
    std::unique_ptr<QCoreApplication> app = headless ? std::make_unique<QCoreApplication>(argc, argv)
                                                     : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestra-logger"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.09"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestra Data Logger station"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run without windows.")});
    parser.addOption({QStringLiteral("no-trace"), QStringLiteral("Switch the developer trace off.")});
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

    kestra::system_clock clock;
    kestra::headless_prompts prompts;
    kestra::station station(QDir::currentPath(), clock, prompts);
    QObject::connect(&station.status(), &kestra::status_text::line_appended, &print_status_line);

    kestra::stop_signals stops;
    QObject::connect(&stops, &kestra::stop_signals::stop_requested, &station, [&station](int) {
        if (station.request_close())
            QCoreApplication::exit(0);
    });

    station.start_up();
    return app->exec();
}
