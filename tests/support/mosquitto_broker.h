#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kestra::test {

// Debian's mosquitto broker on a free 127.0.0.1 port, with a password file made by
// mosquitto_passwd and, when asked, TLS with a test CA and a server certificate for 127.0.0.1
// and localhost made with openssl. Its persistence lives in its own directory, so a durable
// subscriber keeps its messages over a stop and start of the broker, as on a plant.
class mosquitto_broker {
public:
    static constexpr char user[] = "station";
    static constexpr char password[] = "w0rd with blanks";

    explicit mosquitto_broker(bool tls = false);
    ~mosquitto_broker();

    // Starts (again, on the same port) and waits until it accepts connections.
    bool start();
    // SIGTERM: the broker saves its persistence and ends.
    void stop();
    bool running() const { return process_.state() == QProcess::Running; }

    int port() const { return port_; }
    // The test CA's certificate (TLS only).
    QString ca_file() const { return dir_.filePath(QStringLiteral("ca.crt")); }
    // A CA that signed nothing the broker shows (TLS only).
    QString other_ca_file() const { return dir_.filePath(QStringLiteral("other-ca.crt")); }
    QString log() const;
    bool ok() const { return ok_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool tls_;
    bool ok_ = false;
};

} // namespace kestra::test
