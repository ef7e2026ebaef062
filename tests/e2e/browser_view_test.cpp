#include "simulated_station.h"
#include "support/free_port.h"
#include "support/test_certificates.h"
#include <QFile>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <iostream>

// The station's page in a real browser: Debian's chromium, headless, driven by
// browser_session.py through chromedriver, against the headless station reading six simulated
// Evaluators. The script does the clicking and looking; this side starts the station, makes the
// certificates and the password hash, and reports what the script saw.

namespace kestra::test {

namespace {

constexpr int systems = 6;
const char user[] = "chief";
const char password[] = "engine room 7";

QString script() { return QStringLiteral(KESTRA_SOURCE_DIR "/tests/e2e/browser_session.py"); }

// Debian's own python, where python3-selenium is installed (not whatever python3 is first on PATH).
QString python() { return QStringLiteral("/usr/bin/python3"); }

// An address of this machine other than loopback: a browser coming from it is not trusted
// without a login. Empty when the machine has none.
QString own_address()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            return a.toString();
    return {};
}

class browser_view : public simulated_station {
protected:
    void SetUp() override
    {
        for (const char* program : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
            if (!QFile::exists(QString::fromLatin1(program)))
                GTEST_SKIP() << program << " is not installed: ./kestra installs chromium and chromium-driver";
        port = free_port();
    }

    // The password's hash as the station's own tool makes it.
    QByteArray hash_password()
    {
        QProcess tool;
        tool.start(QStringLiteral(KESTRA_LOGGER_PATH), {QStringLiteral("--hash-password")});
        tool.write(QByteArray(password) + "\n");
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput().trimmed();
    }

    void enable_web(const QString& listen, const QByteArray& more = {})
    {
        extra_settings = "[Web]\nenabled=1\nlisten=" + listen.toUtf8() + "\nport=" + QByteArray::number(port) + "\nusers="
            + user + ":" + hash_password() + "\n" + more;
    }

    bool listening(const QString& host)
    {
        return wait_until([&] {
            QTcpSocket probe;
            probe.connectToHost(host, static_cast<quint16>(port));
            return probe.waitForConnected(200);
        });
    }

    // Runs the browser session; its output is shown whatever the outcome.
    void browse(const QStringList& args)
    {
        QProcess session;
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start(python(), QStringList{script()} + args);
        ASSERT_TRUE(session.waitForStarted(10000));
        const bool ended = session.waitForFinished(240000);
        const QByteArray output = session.readAll();
        std::cout << output.toStdString();
        if (!ended)
            session.kill();
        ASSERT_TRUE(ended) << "the browser session did not end within 4 minutes";
        if (session.exitCode() == 77)
            GTEST_SKIP() << output.toStdString();
        EXPECT_EQ(session.exitCode(), 0) << output.toStdString() << state();
    }

    int port = 0;
};

// Logs in from the machine's own address, sees the six panels fed by the simulator change, an
// alarm of the alarm-dc scenario reach the list within a second of its event line, downloads a
// day's CSV and reads it, takes the screenshots, sees the data go stale while the Evaluators are
// silent, and sees the page say the station is unreachable once it stopped.
TEST_F(browser_view, logs_in_and_follows_the_station)
{
    QString host = own_address();
    if (host.isEmpty()) {
        // Loopback needs no login: everything but the login is still seen.
        std::cout << "no address but loopback on this machine: the page is seen without a login\n";
        host = QStringLiteral("127.0.0.1");
    }
    enable_web(host);
    start({QStringLiteral("--scenario"), QStringLiteral("2=alarm-dc")}, systems);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(listening(host)) << state();
    // The logs exist before the page lists them.
    ASSERT_TRUE(wait_for_every_system_logging()) << state();

    QStringList args{QStringLiteral("--url"), QStringLiteral("http://%1:%2/").arg(host).arg(port),
                     QStringLiteral("--systems"), QString::number(systems),
                     QStringLiteral("--event-file"), dir.file(QStringLiteral("events/KS_all_events.txt")),
                     QStringLiteral("--alarm-system"), QStringLiteral("2"),
                     QStringLiteral("--simulator-pid"), QString::number(simulator.processId()),
                     QStringLiteral("--station-pid"), QString::number(logger.processId()),
                     QStringLiteral("--shots"), QStringLiteral("/tmp/kestra-browser-view"),
                     QStringLiteral("--checks"), QStringLiteral("live,alarm,csv,shots,stale,unreachable")};
    if (host != QLatin1String("127.0.0.1"))
        args << QStringLiteral("--user") << QString::fromLatin1(user) << QStringLiteral("--password") << QString::fromLatin1(password);
    browse(args);
}

// HTTPS and WSS with a certificate of the test's own authority, which the browser trusts through
// the NSS database of its own HOME: the page loads and goes live; trusting another authority
// instead, the browser shows no page.
TEST_F(browser_view, trusts_the_station_over_tls)
{
    ASSERT_TRUE(make_test_certificates(dir.path())) << "openssl could not make the test certificates";
    enable_web(QStringLiteral("127.0.0.1"), "certfile=" + dir.file(QStringLiteral("server.crt")).toUtf8() + "\nkeyfile="
                                                + dir.file(QStringLiteral("server.key")).toUtf8() + "\n");
    start({}, systems);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(listening(QStringLiteral("127.0.0.1"))) << state();
    browse({QStringLiteral("--url"), QStringLiteral("https://127.0.0.1:%1/").arg(port), QStringLiteral("--systems"),
            QString::number(systems), QStringLiteral("--ca"), dir.file(QStringLiteral("ca.crt")), QStringLiteral("--checks"),
            QStringLiteral("live")});
    // A browser that trusts another authority gets no page.
    browse({QStringLiteral("--url"), QStringLiteral("https://127.0.0.1:%1/").arg(port), QStringLiteral("--ca"),
            dir.file(QStringLiteral("other-ca.crt")), QStringLiteral("--checks"), QStringLiteral("refused")});
}

} // namespace

} // namespace kestra::test
