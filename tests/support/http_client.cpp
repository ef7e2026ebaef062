#include "support/http_client.h"
#include "support/await_io.h"
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

namespace kestra::test {

namespace {

// Parses what arrived; complete once the body is whole, or for HEAD once the headers are (what
// came after them is the body, which must be empty).
http_response parse(const QByteArray& raw, bool head)
{
    http_response r;
    // Until the blank line after the headers arrives, the result stays incomplete with status 0.
    const qsizetype head_end = raw.indexOf("\r\n\r\n");
    if (head_end < 0)
        return r;
    const QList<QByteArray> lines = raw.left(head_end).split('\n');
    // The status is the second space-separated word of the first line, e.g. 200 from "HTTP/1.1 200
    // OK". Splitting on LF leaves a CR on each line, which trimmed() removes from header names and
    // values.
    r.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines with no name before the colon.
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    QByteArray rest = raw.mid(head_end + 4);
    if (head) {
        r.body = rest;
        r.complete = true;
        return r;
    }
    if (r.headers.value("transfer-encoding") == "chunked") {
        qsizetype at = 0;
        while (true) {
            const qsizetype line_end = rest.indexOf("\r\n", at);
            if (line_end < 0)
                return r;
            bool ok = false;
            // Example: "5\r\nhello\r\n0\r\n\r\n". The size 5 is read in hex, and the chunk is
            // taken only once all 5 bytes and their CR LF are there. The zero chunk ends the body,
            // and any trailer is ignored. A partial chunk leaves complete false, so the caller
            // keeps waiting.
            const qsizetype size = rest.mid(at, line_end - at).toLongLong(&ok, 16);
            if (!ok || rest.size() < line_end + 2 + size + 2)
                return r;
            if (size == 0) {
                r.complete = true;
                return r;
            }
            r.body += rest.mid(line_end + 2, size);
            at = line_end + 2 + size + 2;
        }
    }
    // Without Content-Length the body is taken as empty and the response as complete at once.
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    if (rest.size() < length)
        return r;
    r.body = rest.left(length);
    r.complete = true;
    return r;
}

} // namespace

http_response http_request(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& extra_headers,
                           const QByteArray& body, const QString& ca_file, int max_ms)
{
    std::unique_ptr<QTcpSocket> socket;
    if (ca_file.isEmpty()) {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    } else {
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration conf = ssl->sslConfiguration();
        conf.setCaCertificates(QSslCertificate::fromPath(ca_file));
        ssl->setSslConfiguration(conf);
        // The server certificate is checked against the name localhost, although the connection
        // goes to the address.
        ssl->setPeerVerifyName(QStringLiteral("localhost"));
        ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        socket = std::move(ssl);
    }
    const QByteArray host = "localhost:" + QByteArray::number(port);
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
    // A Host header from the caller, on its first or a later line, replaces the default one.
    if (!extra_headers.toLower().startsWith("host:") && !extra_headers.toLower().contains("\nhost:"))
        request += "Host: " + host + "\r\n";
    request += extra_headers;
    // A browser names the page a post comes from; the view's own unless the test says otherwise.
    if (method == "POST" && !extra_headers.toLower().contains("origin:"))
        request += "Origin: " + QByteArray(ca_file.isEmpty() ? "http://" : "https://") + host + "\r\n";
    if (!body.isEmpty() && !extra_headers.toLower().contains("content-type:"))
        request += "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!body.isEmpty())
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket->write(request);
    QByteArray raw;
    http_response r;
    await_io([&] {
        raw += socket->readAll();
        r = parse(raw, method == "HEAD");
        // A peer that closes before the response is whole also ends the wait; the result then has
        // complete false.
        return r.complete || socket->state() == QAbstractSocket::UnconnectedState;
    }, max_ms);
    // Bytes that arrived after the last check are read once more before the final parse.
    raw += socket->readAll();
    return parse(raw, method == "HEAD");
}

} // namespace kestra::test
