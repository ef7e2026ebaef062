/*
 * Runs a mosquitto broker as a child process for tests. The constructor writes a config in a
 * temporary directory: a listener on a free local port, password authentication, persistence and,
 * optionally, TLS with test certificates. It also creates the password file. start launches the
 * broker and waits until its port accepts connections, stop terminates it, and log returns its
 * combined output.
 */
#include "support/mosquitto_broker.h"
#include "support/free_port.h"
#include "support/test_certificates.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace kestra::test {

namespace {

bool run(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

mosquitto_broker::mosquitto_broker(bool tls) : tls_(tls)
{
    // free_port only finds a port unused at that moment; the broker binds it later.
    port_ = free_port();
    const QString d = dir_.path();
    QByteArray config = "listener " + QByteArray::number(port_) + " 127.0.0.1\nallow_anonymous false\npassword_file "
        + d.toUtf8() + "/passwd\npersistence true\npersistence_location " + d.toUtf8() + "/\nlog_dest stderr\n"
        // A subscriber slower than a draining station must not lose what the broker holds for it.
        "max_queued_messages 0\n";
    // Started by root, the broker would change to its own user, which cannot read this directory.
    if (::geteuid() == 0)
        config += "user root\n";
    if (tls_) {
        // Without certificates ok_ stays false, so start refuses to launch.
        if (!make_test_certificates(d))
            return;
        config += "cafile " + d.toUtf8() + "/ca.crt\ncertfile " + d.toUtf8() + "/server.crt\nkeyfile " + d.toUtf8() + "/server.key\n";
    }
    // mosquitto_passwd -b -c creates passwd in the directory, holding the one test user and
    // password.
    ok_ = write(dir_.filePath(QStringLiteral("broker.conf")), config)
        && run(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), QStringLiteral("-c"), QStringLiteral("passwd"),
                                                     QString::fromLatin1(user), QString::fromLatin1(password)}, d);
    process_.setWorkingDirectory(d);
    // Both streams append to one file, so output from a restarted broker follows that of earlier
    // runs.
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("broker.log")), QIODevice::Append);
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("broker.log")), QIODevice::Append);
}

mosquitto_broker::~mosquitto_broker() { stop(); }

bool mosquitto_broker::start()
{
    if (!ok_)
        return false;
    process_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), dir_.filePath(QStringLiteral("broker.conf"))});
    if (!process_.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(10000);
    // Tries to connect every 20 ms or so for up to 10 s; a broker that exits ends the wait with
    // false.
    while (!deadline.hasExpired() && running()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void mosquitto_broker::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // terminate asks the broker to exit; kill follows only if it has not ended within 10 s.
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString mosquitto_broker::log() const
{
    QFile f(dir_.filePath(QStringLiteral("broker.log")));
    // A missing or unreadable log yields an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace kestra::test
