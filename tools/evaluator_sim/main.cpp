// kestra-evaluator-sim: simulated Evaluators on pseudo-terminals. Each one speaks the real
// protocol at 38400 baud: its parameter set, measurement frames ten times a second, the two
// curves of the engine cycle, a status frame every second. It shows every command it receives
// and answers ":8009" by restarting its alarm inhibit time. A trainer drives the scenarios while
// it runs with commands on its standard input ("alarm-dc 2", "unplug 1", "help").
//
//   kestra-evaluator-sim --count 2 --ini build/demo/Kestra-Logger.ini
//   kestra-evaluator-sim --count 1 --link /tmp/ttyEVA1 --scenario alarm-dc
//   kestra-evaluator-sim --replay logs/Engine1/20190625Or_Engine1.xlg --speed 10
#include "config/ini_store.h"
#include "sim_evaluator.h"
#include "trainer_console.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Each line is flushed at once, so a process reading stdout through a pipe sees every line as it
// is said.
void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The signal handler only writes the signal number as one byte to stop_pipe[1]; the event loop
// reads stop_pipe[0] and does the real work outside the handler.
int stop_pipe[2] = {-1, -1};
void on_signal(int sig)
{
    const char c = static_cast<char>(sig);
    // The result is ignored; if the socket is full the byte is dropped.
    [[maybe_unused]] const ssize_t n = ::write(stop_pipe[1], &c, 1);
}

// "NAME" applies to every Evaluator, "k=NAME" to Evaluator k (1-based).
bool per_evaluator(const QStringList& values, int count, std::vector<QString>& out)
{
    // An empty string means "not given" for that Evaluator. Values apply in order, so later ones
    // win: "2=v12" then "inline6" leaves every Evaluator on inline6.
    out.assign(static_cast<size_t>(count), QString());
    for (const QString& v : values) {
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        if (eq < 0) {
            for (QString& o : out)
                o = v;
            continue;
        }
        bool ok = false;
        const int k = v.left(eq).toInt(&ok);
        // A non-numeric k, 0, or k above count makes the caller exit with usage status 2.
        if (!ok || k < 1 || k > count)
            return false;
        out[static_cast<size_t>(k - 1)] = v.mid(eq + 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestra-evaluator-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Evaluators on pseudo-terminals. Prints COM<n>=<device> for each, then every command received.\n"
        "Lines on standard input drive them while they run: SCENARIO k (e.g. alarm-dc 2), unplug k, replug k,\n"
        "sent, help."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("count"), QStringLiteral("Number of Evaluators, 1..6 (default 2)."), QStringLiteral("n"), QStringLiteral("2")},
        {QStringLiteral("first-com"), QStringLiteral("COM number of the first Evaluator (default 1)."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the simulated values (default 1)."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("scenario"), QStringLiteral("[k=]NAME, one of: ") + kestra::sim::scenario_names() + QStringLiteral("."), QStringLiteral("scenario")},
        {QStringLiteral("engine"), QStringLiteral("[k=]inline6 or [k=]v12 (default: inline6 for odd, v12 for even Evaluators)."), QStringLiteral("engine")},
        {QStringLiteral("link"), QStringLiteral("Symlink path to the pseudo-terminal, one per Evaluator in order; replaces only a link to a pseudo-terminal or one that points nowhere."), QStringLiteral("path")},
        {QStringLiteral("ini"), QStringLiteral("Settings file to receive the COM<n>=<device> keys."), QStringLiteral("file")},
        {QStringLiteral("params"), QStringLiteral("'repeat' (every 5 s, default) or 'once' (at start only)."), QStringLiteral("when"), QStringLiteral("repeat")},
        {QStringLiteral("evaluator-mode"), QStringLiteral("Mode carried by the status frame: 1 standard (default), 0 advanced."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("short-frames"), QStringLiteral("An older Evaluator: short parameter and status frames.")},
        {QStringLiteral("silent"), QStringLiteral("Start silent, the lines open; SIGUSR2 lets them speak.")},
        {QStringLiteral("replay"), QStringLiteral("A measurement log the next Evaluator plays back: its parameter set, records and curves at the recorded pace. Once per Evaluator, in order; --count defaults to their number."), QStringLiteral("file.xlg")},
        {QStringLiteral("speed"), QStringLiteral("Replay this many times faster than recorded, as far as 38400 baud allows (default 1)."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("status-changes"), QStringLiteral("Record each change of what a line carries (status words of a frame that left whole, silence, speaking again), one line each with its time, into this file."), QStringLiteral("file")},
        {QStringLiteral("duration"), QStringLiteral("End after this many seconds (default: run until stopped)."), QStringLiteral("s"), QStringLiteral("0")},
    });
    // A usage error is exit status 2, as for the station and the log tool (process() says 1).
    if (!parser.parse(QCoreApplication::arguments())) {
        // parse() rather than process() lets a usage error end with status 2 instead of Qt's own
        // exit.
        std::fprintf(stderr, "kestra-evaluator-sim: %s\n(kestra-evaluator-sim --help lists the options)\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        std::fputs("\nExit status: 0 stopped (SIGINT, SIGTERM, --duration), 1 failed (a line, link or file that cannot\n"
                   "be opened or written, a log without a record to replay), 2 usage.\n", stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        say(QStringLiteral("kestra-evaluator-sim " KESTRA_VERSION));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kestra-evaluator-sim: unexpected argument \"%s\"\n(kestra-evaluator-sim --help lists the options)\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }

    const QStringList replays = parser.values(QStringLiteral("replay"));
    // Without --count, the number of --replay files sets the count: three replays give three
    // Evaluators. Otherwise the count comes from --count, which defaults to 2.
    const int count = parser.isSet(QStringLiteral("count")) || replays.isEmpty() ? parser.value(QStringLiteral("count")).toInt()
                                                                                   : static_cast<int>(replays.size());
    // More replays than Evaluators is rejected, since each replay needs its own Evaluator.
    if (count < 1 || count > 6 || replays.size() > count) {
        std::fprintf(stderr, "kestra-evaluator-sim: --count must be 1..6, with at most one --replay per Evaluator\n");
        return 2;
    }
    std::vector<QString> scenarios;
    std::vector<QString> engines;
    if (!per_evaluator(parser.values(QStringLiteral("scenario")), count, scenarios)
        || !per_evaluator(parser.values(QStringLiteral("engine")), count, engines)) {
        std::fprintf(stderr, "kestra-evaluator-sim: k=NAME needs k in 1..count\n");
        return 2;
    }
    const QStringList links = parser.values(QStringLiteral("link"));
    const int first_com = parser.value(QStringLiteral("first-com")).toInt();
    const uint32_t seed = parser.value(QStringLiteral("seed")).toUInt();
    bool speed_ok = false;
    const double speed = parser.value(QStringLiteral("speed")).toDouble(&speed_ok);
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!speed_ok || !(speed > 0)) {
        std::fprintf(stderr, "kestra-evaluator-sim: --speed must be a number above 0\n");
        return 2;
    }

    // Outlives the Evaluators: each records its silence when it closes.
    kestra::sim::status_change_log status_changes;
    // The file is opened before any line, so a bad path ends with status 1 while nothing needs
    // undoing.
    if (parser.isSet(QStringLiteral("status-changes"))) {
        QString why;
        if (!status_changes.open(parser.value(QStringLiteral("status-changes")), &why)) {
            std::fprintf(stderr, "kestra-evaluator-sim: --status-changes: %s\n", qPrintable(why));
            return 1;
        }
    }
    std::vector<std::unique_ptr<kestra::sim::evaluator>> evaluators;
    for (int i = 0; i < count; ++i) {
        kestra::sim::evaluator_options o;
        o.com_number = first_com + i;
        // Each Evaluator gets its own seed: seed 1 gives 7919 and 7920 for the first two. Unsigned
        // arithmetic wraps rather than overflowing.
        o.seed = seed * 7919u + static_cast<uint32_t>(i);
        const QString eng = engines[static_cast<size_t>(i)];
        // With no engine given, index 0, 2, 4 (Evaluators 1, 3, 5) get inline6 and the
        // even-numbered ones get v12.
        if (eng == QLatin1String("v12") || (eng.isEmpty() && i % 2 == 1))
            o.eng = kestra::sim::v_twelve();
        else if (eng.isEmpty() || eng == QLatin1String("inline6"))
            o.eng = kestra::sim::inline_six();
        else {
            std::fprintf(stderr, "kestra-evaluator-sim: unknown engine %s\n", qPrintable(eng));
            return 2;
        }
        // The serial number follows the COM number: COM3 gives "EV210403".
        o.eng.serial_number = QByteArray("EV") + QByteArray::number(210400 + o.com_number);
        const QString sc = scenarios[static_cast<size_t>(i)];
        if (!sc.isEmpty()) {
            const std::optional<kestra::sim::scenario> play = kestra::sim::scenario_from_name(sc);
            if (!play) {
                std::fprintf(stderr, "kestra-evaluator-sim: unknown scenario %s (%s)\n", qPrintable(sc),
                             qPrintable(kestra::sim::scenario_names()));
                return 2;
            }
            o.play = *play;
        }
        // Links pair with Evaluators in order; Evaluators past the last --link get none, and
        // surplus links are ignored.
        if (i < links.size())
            o.link_path = QFileInfo(links[i]).absoluteFilePath();
        o.params_repeat = parser.value(QStringLiteral("params")) != QLatin1String("once");
        o.short_frames = parser.isSet(QStringLiteral("short-frames"));
        o.evaluator_mode = parser.value(QStringLiteral("evaluator-mode")).toInt();
        // say is the output callback each Evaluator uses to show what it receives.
        evaluators.push_back(std::make_unique<kestra::sim::evaluator>(o, &say));
        evaluators.back()->set_status_changes(&status_changes);
        // Replays go to the first Evaluators in order, one each.
        if (i < replays.size()) {
            auto log = std::make_unique<kestra::sim::replay_log>(replays[i]);
            if (!log->ok()) {
                std::fprintf(stderr, "kestra-evaluator-sim: %s\n", qPrintable(log->error()));
                return 1;
            }
            // A log without a readable record prints each unreadable line's problem and the
            // summary, then ends with status 1.
            if (!log->has_records()) {
                for (const kestra::log_read_problem& p : log->unreadable_lines())
                    std::fprintf(stderr, "kestra-evaluator-sim: %s\n", qPrintable(p.message()));
                std::fprintf(stderr, "kestra-evaluator-sim: %s: no readable record to replay (%s)\n",
                             qPrintable(log->name()), qPrintable(log->summary()));
                return 1;
            }
            // The note names the values the frames carry from the simulator because the log's
            // header lacks them.
            if (const QString note = log->defaults_note(); !note.isEmpty())
                say(note);
            evaluators.back()->replay(std::move(log), speed);
        }
    }

    for (auto& e : evaluators) {
        QString why;
        // Every Evaluator is configured before any line opens; the first line that fails ends the
        // program with status 1.
        if (!e->open_line(&why)) {
            std::fprintf(stderr, "kestra-evaluator-sim: COM%d: %s\n", e->com_number(), qPrintable(why));
            return 1;
        }
        // --silent applies to each Evaluator once its line is open, so the line exists while
        // nothing is sent.
        e->set_silent(parser.isSet(QStringLiteral("silent")));
    }
    if (parser.isSet(QStringLiteral("ini"))) {
        // The ini is written only after every line opened, so device() gives the opened
        // pseudo-terminal for each key.
        const kestra::ini_store ini(parser.value(QStringLiteral("ini")), QString::fromLatin1(kestra::application_title));
        for (auto& e : evaluators)
            if (!ini.write_setting(QStringLiteral("COM%1").arg(e->com_number()), e->device())) {
                std::fprintf(stderr, "kestra-evaluator-sim: cannot write %s\n", qPrintable(ini.file_path()));
                return 1;
            }
    }
    // The COM<n>=<device> lines go out only after every line is open and the ini is written.
    for (auto& e : evaluators)
        say(QStringLiteral("COM%1=%2").arg(e->com_number()).arg(e->device()));

    // SIGINT and SIGTERM end the loop, so the pseudo-terminals and links are removed; SIGUSR1
    // prints what each Evaluator has sent so far. SIGUSR2 silences them all, or lets them speak
    // again, and prints the same: the load test takes its marks on silent lines, so every frame
    // counted as sent has been read by the station when it counts the logged ones.
    const auto say_sent = [&evaluators] {
        for (auto& e : evaluators)
            say(e->sent_summary());
    };
    // The socket pair is made before any handler is installed, so on_signal never writes to the -1
    // placeholder.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stop_pipe) != 0)
        return 1;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGUSR1, on_signal);
    std::signal(SIGUSR2, on_signal);
    QSocketNotifier stop(stop_pipe[0], QSocketNotifier::Read);
    // Each activation reads one byte. SIGUSR1 and SIGUSR2 print the sent summaries and keep
    // running; SIGINT, SIGTERM or a failed read end the loop with status 0.
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&say_sent, &evaluators] {
        char sig = 0;
        if (::read(stop_pipe[0], &sig, 1) == 1 && (sig == SIGUSR1 || sig == SIGUSR2)) {
            // Each Evaluator's own silence is flipped, not set to one common state.
            if (sig == SIGUSR2)
                for (auto& e : evaluators)
                    e->set_silent(!e->silent());
            say_sent();
            return;
        }
        QCoreApplication::exit(0);
    });
    // The console holds the same evaluators vector and say, so trainer commands act on the running
    // Evaluators.
    kestra::sim::trainer_console console(evaluators, &say);
    // The console reads trainer commands from standard input.
    console.listen(STDIN_FILENO);

    const int duration = parser.value(QStringLiteral("duration")).toInt();
    // Seconds become milliseconds; 0, the default, or a negative value runs until a signal ends
    // the loop.
    if (duration > 0)
        QTimer::singleShot(duration * 1000, &app, [] { QCoreApplication::exit(0); });

    const int rc = app.exec();
    // The final summaries are printed after the loop ends, whatever stopped it.
    say_sent();
    // Clearing destroys the Evaluators, closing their lines, before the console, notifier and
    // application go out of scope.
    evaluators.clear();
    return rc;
}
