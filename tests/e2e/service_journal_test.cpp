// The service's status lines in the journal: the station is started as systemd starts it, its
// standard output the journal's stream (JOURNAL_STREAM), in a mount namespace of its own where
// the journal's socket (/run/systemd/journal/socket) is the test's, so every entry it sends
// through libsystemd is read here as journald would get it.
#include "support/notify_socket.h"
#include "support/temp_workdir.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <unistd.h>
#include <gtest/gtest.h>

using kestra::test::notify_socket;
using kestra::test::temp_workdir;

namespace {

// "PRIORITY=4\nMESSAGE=...\n": the fields of one native journal datagram.
QMap<QByteArray, QByteArray> fields_of(const QByteArray& datagram)
{
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& line : datagram.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            fields.insert(line.left(eq), line.mid(eq + 1));
    }
    return fields;
}

} // namespace

TEST(service_journal, status_lines_reach_the_journal_with_their_priority_and_not_the_stream)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs unshare and root for a mount namespace";
    temp_workdir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("journal")));
    notify_socket journal{dir.file(QStringLiteral("journal/socket"))};
    ASSERT_TRUE(journal.ok());
    // A floor no disk reaches: the free-space warning comes at once.
    dir.put(QStringLiteral("Kestra-Logger.ini"), QByteArray("[Kestra-Logger]\r\nmax_sensors=0\r\neventfile_ena=1\r\nevtpath=events/\r\n"
                                                            "[Storage]\r\nmin_free_mb=900000000\r\n"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("events")));
    QProcess station;
    station.setWorkingDirectory(dir.path());
    const QString script = QStringLiteral(
        "mount -t tmpfs tmpfs /run/systemd && mkdir /run/systemd/journal && mount --bind \"$1/journal\" /run/systemd/journal "
        "|| exit 77; JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1) exec \"$2\" --headless");
    station.start(unshare, {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), dir.path(),
                            QStringLiteral(KESTRA_LOGGER_PATH)});
    ASSERT_TRUE(station.waitForStarted(10000));
    QList<QMap<QByteArray, QByteArray>> entries;
    bool warned = false;
    QDeadlineTimer deadline(20000);
    while (!warned && !deadline.hasExpired() && station.state() == QProcess::Running) {
        const QByteArray datagram = journal.receive(500);
        if (datagram.isEmpty())
            continue;
        entries << fields_of(datagram);
        warned = entries.back().value("MESSAGE").contains("Low disk space: ");
    }
    if (station.state() != QProcess::Running && station.exitCode() == 77)
        GTEST_SKIP() << "no mount namespace here";
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitCode(), 0);
    ASSERT_TRUE(warned) << entries.size() << " entries";
    EXPECT_EQ(entries.back().value("PRIORITY"), QByteArray("4"));
    EXPECT_EQ(entries.back().value("SYSLOG_IDENTIFIER"), QByteArray("kestra-logger"));
    // The status lines went to the journal, so the stream holds none of them twice.
    const QByteArray stream = station.readAllStandardOutput();
    EXPECT_FALSE(stream.contains("Low disk space")) << stream.toStdString();
}
