#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

namespace kestra::test {

struct http_response {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool complete = false;
};

// One request over a fresh connection (TLS when ca is given), the whole response read, a
// chunked body decoded.
http_response http_request(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& extra_headers = {},
                           const QByteArray& body = {}, const QString& ca_file = {}, int max_ms = 10000);

} // namespace kestra::test
