// The simulator as a process: what it refuses at its --link path, and a trainer driving it on
// its standard input while the frames run on the link.
#include "support/await_io.h"
#include "support/temp_workdir.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using kestra::test::await_io;
using kestra::test::temp_workdir;

namespace {

// The simulator with its standard output collected as it comes.
struct simulator_process {
    QProcess process;
    QByteArray out;

    // The output handler is connected before start, so none of the process's early output is
    // missed. The executable's path comes from the KESTRA_EVALUATOR_SIM_PATH macro.
    explicit simulator_process(const QStringList& arguments)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { out += process.readAllStandardOutput(); });
        process.start(QStringLiteral(KESTRA_EVALUATOR_SIM_PATH), arguments);
    }
    // Only a process still running is stopped. It is asked to terminate first and is killed if it
    // has not finished within five seconds, so a failing test leaves no simulator behind.
    ~simulator_process()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
    // Polls through await_io until the collected standard output contains the text, or until
    // max_ms has passed.
    bool says(const QByteArray& text, int max_ms = 5000)
    {
        return await_io([&] { return out.contains(text); }, max_ms);
    }
    // The simulator reads its input line by line, so each command is ended with a newline.
    void type(const QByteArray& line) { process.write(line + '\n'); }
};

// Reads what arrives at a link to a pseudo-terminal, as the station would.
struct line_reader {
    // -1 means the open failed, and receives() then returns false at once.
    int fd = -1;
    // O_NONBLOCK makes read return at once when nothing is waiting, so await_io can keep polling.
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    explicit line_reader(const QString& path) { fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK); }
    ~line_reader()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // got keeps what earlier polls read, so text split across reads still matches. Each poll
    // drains every byte available before checking.
    bool receives(const QByteArray& text)
    {
        QByteArray got;
        return fd >= 0 && await_io([&] {
                   char buf[512];
                   for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                       got.append(buf, n);
                   return got.contains(text);
               });
    }
};

} // namespace

TEST(simulator_process, refuses_a_link_path_that_holds_a_file_and_leaves_the_file_alone)
{
    temp_workdir dir;
    dir.put(QStringLiteral("eva1"), "an operator's notes");
    QProcess sim;
    sim.start(QStringLiteral(KESTRA_EVALUATOR_SIM_PATH),
              {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--link"), dir.file(QStringLiteral("eva1"))});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
    // The refusal names the path and says it is a regular file. No COM1= line is printed, and the
    // file's content is left unchanged.
    EXPECT_TRUE(err.contains(dir.file(QStringLiteral("eva1")) + QStringLiteral(" is a regular file"))) << err.toStdString();
    EXPECT_FALSE(sim.readAllStandardOutput().contains("COM1=")) << "no device named";
    EXPECT_EQ(dir.get(QStringLiteral("eva1")), "an operator's notes");
}

TEST(simulator_process, a_second_link_refused_takes_the_first_one_away_again)
{
    temp_workdir dir;
    dir.put(QStringLiteral("eva2"), "");
    QProcess sim;
    // With --count 2, eva1 does not yet exist and can be linked, while eva2 is a regular file and
    // is refused. Exit code 1 must then come with eva1 removed again and eva2 still a file.
    sim.start(QStringLiteral(KESTRA_EVALUATOR_SIM_PATH),
              {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--link"), dir.file(QStringLiteral("eva1")),
               QStringLiteral("--link"), dir.file(QStringLiteral("eva2"))});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_FALSE(QFileInfo(dir.file(QStringLiteral("eva1"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("eva2"))).isFile());
}

TEST(simulator_process, a_trainer_drives_it_on_standard_input_and_every_line_is_echoed_with_the_time)
{
    temp_workdir dir;
    const QString link = dir.file(QStringLiteral("eva1"));
    simulator_process sim({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--link"), link});
    // COM2= appears only once the second of the two lines is announced, so both links exist from
    // here on.
    ASSERT_TRUE(sim.says("COM2=")) << sim.out.constData();
    const QString first_pty = QFileInfo(link).symLinkTarget();
    ASSERT_TRUE(first_pty.startsWith(QLatin1String("/dev/pts/"))) << first_pty.toStdString();

    sim.type("help");
    EXPECT_TRUE(sim.says("replug k")) << sim.out.constData();
    sim.type("alarm-dc 9");
    // 9 lies outside the Evaluators 1 to 2 that --count 2 makes.
    EXPECT_TRUE(sim.says("no Evaluator \"9\": they are numbered 1 to 2")) << sim.out.constData();
    sim.type("shout 1");
    EXPECT_TRUE(sim.says("unknown command \"shout\"; \"help\" lists the commands")) << sim.out.constData();
    sim.type("alarm-dc 2");
    EXPECT_TRUE(sim.says("COM2 plays alarm-dc")) << sim.out.constData();
    sim.type("normal all");
    // "all" plays the scenario on every Evaluator in order, one answer line for each.
    EXPECT_TRUE(sim.says("COM1 plays normal\nCOM2 plays normal")) << sim.out.constData();
    // Every typed line is echoed at the start of a line after an HH:MM:SS time and " > ". Refused
    // lines are echoed with the start of their reason, as in "alarm-dc 9: no Evaluator".
    for (const char* typed : {"help", "alarm-dc 9: no Evaluator", "shout 1: unknown", "alarm-dc 2", "normal all"}) {
        const QRegularExpression echo(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d > %1").arg(QRegularExpression::escape(QLatin1String(typed))),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(echo.match(QString::fromUtf8(sim.out)).hasMatch()) << typed << "\n" << sim.out.constData();
    }

    // Unplugged, the link goes with the line; replugged, it names the new line.
    sim.type("unplug 1");
    EXPECT_TRUE(sim.says("COM1 unplugged (until replug)")) << sim.out.constData();
    // Unplugging removes the symbolic link. Replugging makes a new one that points at a
    // pseudo-terminal.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    sim.type("replug 1");
    EXPECT_TRUE(sim.says("COM1 back on /dev/pts/")) << sim.out.constData();
    EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith(QLatin1String("/dev/pts/")));
    line_reader station_side(link);
    EXPECT_TRUE(station_side.receives(":01")) << "measurement frames on the replugged line";
    // A replug of a line that is already plugged in is refused with a message.
    sim.type("replug 1");
    EXPECT_TRUE(sim.says("COM1 is plugged in already")) << sim.out.constData();

    // The end of the input ends only the listening: the Evaluators go on.
    sim.process.closeWriteChannel();
    // Closing standard input gives the simulator end of file. Frames must keep arriving after
    // that, and the process must keep running.
    EXPECT_TRUE(station_side.receives(":08")) << "status frames after the input ended";
    EXPECT_EQ(sim.process.state(), QProcess::Running);

    sim.process.terminate();
    ASSERT_TRUE(sim.process.waitForFinished(5000));
    // Terminating the simulator removes the link it made.
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link goes when the simulator ends";
}

// What the simulator refuses of a replay before it opens any line: the reason on standard
// error, exit code 1 for a file it cannot play, 2 for a command line that makes no sense.
TEST(simulator_process, refuses_a_replay_it_cannot_play)
{
    temp_workdir dir;
    dir.put(QStringLiteral("notes.xlg"), "an operator's notes\r\n");
    const QString notes = dir.file(QStringLiteral("notes.xlg"));
    const QString missing = dir.file(QStringLiteral("missing.xlg"));
    // A log whose body holds nothing to send: garbage and a REC1 line too short for a frame.
    dir.put(QStringLiteral("garbage.xlg"), "<?xml version=\"1.0\"?>\r\n<!DOCTYPE LOG >\r\n<HEADER>\r\n<INFO>\r\n"
                                            "<LOGDATE> 20190625 </LOGDATE>\r\n</INFO>\r\n</HEADER>\r\n<LOG>\r\n"
                                            "garbage\r\n<REC1> 10:00:00 1 2 </REC1>\r\n");
    const QString garbage = dir.file(QStringLiteral("garbage.xlg"));
    struct refusal {
        QStringList arguments;
        int exit_code;
        QString reason;
    };
    // Each refusal is checked for its exit code and for text its standard error must contain. A
    // speed of 0, a speed that is not a number, and two replays for a single Evaluator are command
    // line errors, code 2. The notes file, the missing file and the garbage log are files it
    // cannot play, code 1. The garbage log's reason repeats the replay's counts.
    const refusal refusals[] = {
        {{QStringLiteral("--replay"), notes}, 1, notes},
        {{QStringLiteral("--replay"), missing}, 1, missing + QStringLiteral(": cannot open")},
        {{QStringLiteral("--replay"), garbage}, 1,
         garbage + QStringLiteral(": no readable record to replay (0 records, 1 short REC1 lines left out, 1 unreadable lines)")},
        {{QStringLiteral("--replay"), notes, QStringLiteral("--speed"), QStringLiteral("0")}, 2, QStringLiteral("--speed")},
        {{QStringLiteral("--replay"), notes, QStringLiteral("--speed"), QStringLiteral("fast")}, 2, QStringLiteral("--speed")},
        {{QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--replay"), notes, QStringLiteral("--replay"), notes},
         2, QStringLiteral("at most one --replay per Evaluator")},
    };
    for (const refusal& r : refusals) {
        QProcess sim;
        sim.start(QStringLiteral(KESTRA_EVALUATOR_SIM_PATH), r.arguments);
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_EQ(sim.exitCode(), r.exit_code) << r.arguments.join(' ').toStdString();
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        EXPECT_TRUE(err.contains(r.reason)) << err.toStdString();
        EXPECT_FALSE(sim.readAllStandardOutput().contains("COM1=")) << "no line opened";
    }
}
