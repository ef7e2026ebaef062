/*
 * Builds the server TLS configuration from two PEM files. It reads both, parses the key as RSA and
 * then as EC, and checks with OpenSSL that the key pairs with the certificate. Only then is config
 * filled; any step that fails leaves config empty and sets problem to one sentence naming the
 * files. The cipher list is filtered from what the TLS backend supports.
 */
#include "web/server_tls.h"
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace kestra {

namespace {

// The OpenSSL library itself: Qt has no way to ask whether a key belongs to a certificate.
bool key_matches(const QByteArray& cert_pem, const QByteArray& key_pem)
{
    // Memory BIOs read the PEM bytes in place; a parse failure leaves a null pointer, which the
    // final check treats as no match.
    const std::unique_ptr<BIO, decltype(&BIO_free)> cert_bio(BIO_new_mem_buf(cert_pem.constData(), int(cert_pem.size())), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> key_bio(BIO_new_mem_buf(key_pem.constData(), int(key_pem.size())), BIO_free);
    const std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr), X509_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // X509_check_private_key returns 1 only when the key's public half is the certificate's.
    return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

std::optional<QByteArray> read_all(const QString& path, QString& problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

QList<QSslCipher> forward_secret_ciphers()
{
    QList<QSslCipher> out;
    for (const QSslCipher& c : QSslConfiguration::supportedCiphers()) {
        const bool tls13 = c.protocol() == QSsl::TlsV1_3;
        const QString kx = c.keyExchangeMethod();
        const bool ephemeral = kx.startsWith(QLatin1String("ECDH")) || kx.startsWith(QLatin1String("DH"));
        // Every TLS 1.3 suite qualifies; of TLS 1.2 only ECDH or DH key exchanges with
        // authentication, which leaves out anonymous and PSK suites.
        if (tls13 || (c.protocol() == QSsl::TlsV1_2 && ephemeral && c.authenticationMethod() != QLatin1String("None")
                      && !c.name().contains(QLatin1String("PSK"))))
            out << c;
    }
    return out;
}

server_tls make_server_tls(const QString& certfile, const QString& keyfile)
{
    server_tls out;
    const auto cert_pem = read_all(certfile, out.problem);
    // The key file is read only after the certificate, so problem names the first file that
    // failed.
    const auto key_pem = cert_pem ? read_all(keyfile, out.problem) : std::nullopt;
    if (!key_pem)
        return out;
    const QSslCertificate certificate(*cert_pem, QSsl::Pem);
    // Qt needs the key algorithm up front: RSA is tried first, EC when that gives a null key.
    QSslKey key(*key_pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(*key_pem, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull()) {
        out.problem = QStringLiteral("%1 or %2 is no PEM certificate or RSA/EC key this station can use").arg(certfile, keyfile);
        return out;
    }
    if (!key_matches(*cert_pem, *key_pem)) {
        out.problem = QStringLiteral("the key %1 does not belong to the certificate %2").arg(keyfile, certfile);
        return out;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificate);
    conf.setPrivateKey(key);
    // Clients are asked for no certificate.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setCiphers(forward_secret_ciphers());
    out.config = conf;
    return out;
}

} // namespace kestra
