/*
 * Builds test certificates by running the openssl command line in the target directory: two
 * self-signed CAs, an extension file, a server key and request, then the server certificate signed
 * by the first CA. The steps are chained with &&, so the first failure skips the rest and returns
 * false, and files from earlier steps may remain.
 */
#include "support/test_certificates.h"
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace kestra::test {

namespace {

bool openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // Success means openssl ended on its own within 30 seconds with exit code 0; a program that
    // cannot start fails waitForFinished.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool make_test_certificates(const QString& dir)
{
    // Shared key options: a new P-256 EC key, written without a passphrase.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Each CA is self-signed, valid for two days and named after its file base; e.g. "ca" gives
    // ca.key, ca.crt and the subject CN=Kestra test ca.
    const auto ca = [&](const QString& name) {
        return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                           + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                         name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                         QStringLiteral("-subj"), QStringLiteral("/CN=Kestra test ") + name},
                       dir);
    };
    QFile ext(dir + QStringLiteral("/server.ext"));
    const QByteArray extensions = "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    return ca(QStringLiteral("ca")) && ca(QStringLiteral("other-ca")) && ext.open(QIODevice::WriteOnly)
        && ext.write(extensions) == extensions.size() && ext.flush()
        && openssl(QStringList{QStringLiteral("req")} + ec
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                     QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                   dir)
        && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.crt"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                   dir);
}

} // namespace kestra::test
