#pragma once
#include <QList>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QString>
#include <optional>

namespace kestra {

// The view's TLS side from a PEM certificate and its PEM key: TLS 1.2 with forward-secret suites
// only, and TLS 1.3. A key that does not belong to the certificate is refused here: every
// handshake would fail, and no client says why.
struct server_tls {
    std::optional<QSslConfiguration> config;
    QString problem; // why there is none
};
server_tls make_server_tls(const QString& certfile, const QString& keyfile);

// The suites of that list: every TLS 1.3 one, and of TLS 1.2 those with an ephemeral key exchange.
QList<QSslCipher> forward_secret_ciphers();

} // namespace kestra
