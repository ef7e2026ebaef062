/*
 * Runs the end-to-end fixture. It writes a settings file into the temporary directory, starts the
 * Evaluator simulator, and waits until the simulator's output names one device per system. Then it
 * starts the station against the same directory. Both processes write to files there, and every
 * query method reads those files fresh on each call, so each wait is a poll over file contents
 * through wait_until. start must run before the waits and queries, and TearDown stops the station
 * before the simulator.
 */
#include "simulated_station.h"
#include <QProcessEnvironment>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <csignal>

namespace kestra::test {

namespace {

// The same text is the location value in the settings and the name of the log subdirectory that
// log_of reads, e.g. "Engine 2" for n=2.
QString location(int n) { return QStringLiteral("Engine %1").arg(n); }

// Returns at once for a process never started or already ended; otherwise asks politely, and kills
// only if it is still running after five seconds.
void end_process(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the last n bytes, e.g. a 5000-byte trace with n=3000 keeps bytes 2000 to 4999; shorter
// input comes back whole.
QByteArray tail(const QByteArray& bytes, qsizetype n) { return bytes.size() > n ? bytes.right(n) : bytes; }

} // namespace

bool has_header_and_records(const QByteArray& log)
{
    // Needs CRLF line ends throughout and the exact prolog at the very start; the leading "\r\n"
    // makes each record tag match only at a line start, and one line of each kind is enough.
    return log.startsWith("<?xml version=\"1.0\"?>\r\n<!DOCTYPE LOG >\r\n<HEADER>\r\n")
        && log.contains("\r\n</HEADER>\r\n<LOG>\r\n") && log.contains("\r\n<REC1> ") && log.contains("\r\n<REC2> ")
        && log.contains("\r\n<REC3> ");
}

void simulated_station::TearDown()
{
    end_process(logger);
    end_process(simulator);
}

void simulated_station::write_settings(int systems)
{
    const QString root = dir.path() + QLatin1Char('/');
    // mkdir fails if "events" already exists, so settings can be written only once per fixture
    // directory; a failed ASSERT only leaves this helper, so callers check HasFatalFailure.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("events")));
    QByteArray ini = "[Kestra-Logger]\nupd_periode= 250\nmax_sensors= " + QByteArray::number(systems)
        + "\neventfile_ena= 1\nevtpath=" + root.toUtf8() + "events/\nautostart=1\n";
    // The first arg fills every %1 with n, the second fills %2 and %3, e.g. n=2 gives "comport 2=
    // 2", "location 2=Engine 2" and "logpath 2=" followed by the directory root.
    for (int n = 1; n <= systems; ++n)
        ini += QStringLiteral("comport %1= %1\nlocation %1=%2\nlogpath %1=%3\n").arg(n).arg(location(n), root).toUtf8();
    // Appended last, so its first keys still fall in the [Kestra-Logger] section until it opens a
    // section of its own.
    ini += extra_settings;
    dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(ini.constData()));
}

void simulated_station::start(const QStringList& simulator_options, int systems)
{
    write_settings(systems);
    // Stops here so no process starts against a missing settings file.
    if (HasFatalFailure())
        return;

    simulator.setWorkingDirectory(dir.path());
    simulator.setStandardOutputFile(dir.file(QStringLiteral("simulator.out")));
    simulator.setStandardErrorFile(dir.file(QStringLiteral("simulator.err")));
    simulator.start(QStringLiteral(KESTRA_EVALUATOR_SIM_PATH),
                    QStringList{QStringLiteral("--count"), QString::number(systems), QStringLiteral("--ini"),
                                dir.file(QStringLiteral("Kestra-Logger.ini"))}
                        + simulator_options);
    ASSERT_TRUE(simulator.waitForStarted(10000));
    // The simulator names its devices once it has written them into the settings file.
    const bool devices_named = wait_until([&] {
        int named = 0;
        for (const QByteArray& line : read_file(dir.file(QStringLiteral("simulator.out"))).split('\n'))
            named += line.startsWith("COM") && line.contains('=') ? 1 : 0;
        return named >= systems;
    });
    ASSERT_TRUE(devices_named) << state();
    start_station();
}

void simulated_station::start_station()
{
    logger.setWorkingDirectory(dir.path());
    // Append keeps the output of an earlier run when the station is started again.
    logger.setStandardOutputFile(dir.file(QStringLiteral("station.out")), QIODevice::Append);
    logger.setStandardErrorFile(dir.file(QStringLiteral("station.err")), QIODevice::Append);
    // The modifier runs in the child between fork and exec, so limits and signal settings apply
    // only to the station.
    if (station_process_setup)
        logger.setChildProcessModifier(station_process_setup);
    logger.start(QStringLiteral(KESTRA_LOGGER_PATH), station_options);
    ASSERT_TRUE(logger.waitForStarted(10000));
}

void simulated_station::start_station_with_windows(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    logger.setProcessEnvironment(environment);
    // Dropping "--headless" lets the windows show; the environment stays set on logger for later
    // restarts.
    station_options.clear();
    start_station();
}

bool simulated_station::wait_until(const std::function<bool()>& done, int deadline_ms)
{
    QDeadlineTimer deadline(deadline_ms);
    while (!done()) {
        // The deadline is checked only after done() fails, so a condition already true returns
        // true even with a zero deadline.
        if (deadline.hasExpired())
            return false;
        // While the station runs, waitForFinished(50) serves as the 50 ms sleep; if the station
        // ends meanwhile, done() decides the result at once instead of the deadline.
        if (logger.state() != QProcess::NotRunning) {
            // Sleeps like a short poll and wakes early when the station ends.
            if (logger.waitForFinished(50))
                return done();
        } else {
            QThread::msleep(50);
        }
    }
    return true;
}

bool simulated_station::wait_for_every_system_logging()
{
    return wait_until([&] {
        const QByteArray ev = events();
        // Uses system_count (3) whatever count start was given; e.g. system 2 needs ";SRE 2
        // Measure started \r\n" in the event file.
        for (int n = 1; n <= system_count; ++n)
            if (!has_header_and_records(log_of(n)) || !ev.contains(";SRE " + QByteArray::number(n) + " Measure started \r\n"))
                return false;
        return true;
    });
}

bool simulated_station::wait_for_every_system_started()
{
    return wait_until([&] {
        const QByteArray ev = events();
        for (int n = 1; n <= system_count; ++n)
            if (!ev.contains(";SRE " + QByteArray::number(n) + " Measure started \r\n"))
                return false;
        return true;
    });
}

void simulated_station::signal_station(int sig)
{
    ASSERT_EQ(logger.state(), QProcess::Running) << state();
    ::kill(static_cast<pid_t>(logger.processId()), sig);
    ASSERT_TRUE(logger.waitForFinished(15000)) << state();
}

QByteArray simulated_station::station_trace() const { return read_file(dir.file(QStringLiteral("station.err"))); }

QByteArray simulated_station::log_of(int n) const
{
    const QDir logs(dir.file(location(n)));
    QByteArray all;
    // Only files named like "...Or_Engine 1.xlg" in that system's subdirectory are read, sorted by
    // name, then joined.
    for (const QString& name : logs.entryList({QStringLiteral("*Or_") + location(n) + QStringLiteral(".xlg")}, QDir::Files, QDir::Name))
        all += read_file(logs.filePath(name));
    return all;
}

QByteArray simulated_station::events() const { return dir.get(QStringLiteral("events/KS_all_events.txt")); }

QByteArray simulated_station::standard_output() const { return dir.get(QStringLiteral("station.out")); }

std::string simulated_station::state() const
{
    // The trace is cut to its last 3000 bytes and each log to its first 300, so the message stays
    // readable.
    QByteArray s = "\n--- simulator\n" + dir.get(QStringLiteral("simulator.out")) + dir.get(QStringLiteral("simulator.err"))
        + "\n--- settings\n" + dir.get(QStringLiteral("Kestra-Logger.ini")) + "\n--- station output\n"
        + standard_output() + "\n--- station trace (end)\n" + tail(dir.get(QStringLiteral("station.err")), 3000)
        + "\n--- events\n" + events();
    for (int n = 1; n <= system_count; ++n)
        s += "\n--- log " + QByteArray::number(n) + " (" + QByteArray::number(log_of(n).size()) + " bytes, start)\n"
            + log_of(n).left(300);
    return s.toStdString();
}

} // namespace kestra::test
