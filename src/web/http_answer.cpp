/*
 * Builds the answers of the browser view. answer_head joins the status line, Content-Type, the
 * caller's extra headers and then security_headers, whose HSTS line depends on whether the socket
 * is a QSslSocket; write_answer adds Content-Length and the blank line. The HEAD mark is a dynamic
 * property of the socket, so whoever writes the answer later reads the same mark.
 */
#include "web/http_answer.h"
#include <QSslSocket>

namespace kestra {

namespace {

QByteArray reason_phrase(int code)
{
    switch (code) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A code not listed still gets a well-formed status line.
    default: return "Status";
    }
}

} // namespace

QByteArray security_headers(bool tls)
{
    // Inline styles stay allowed: the login page carries its own, as no asset is served before
    // the login; scripts come from the station's files only.
    QByteArray h = "Content-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                   "object-src 'none'; base-uri 'none'; "
                   "form-action 'self'; frame-ancestors 'none'\r\n"
                   "X-Frame-Options: DENY\r\nReferrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n"
                   "Cache-Control: no-store\r\n";
    // max-age is one year in seconds.
    if (tls)
        h += "Strict-Transport-Security: max-age=31536000\r\n";
    return h;
}

QByteArray answer_head(QTcpSocket* socket, int code, const QByteArray& type, const header_list& extra)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason_phrase(code) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    QByteArray security = security_headers(qobject_cast<QSslSocket*>(socket) != nullptr);
    for (const auto& h : extra) {
        // An answer may name its own policy (the login form does).
        if (h.first == "Referrer-Policy")
            security.replace("Referrer-Policy: no-referrer\r\n", "");
        // Extras come before the security block, so a caller's Referrer-Policy stands alone once
        // the default line is removed.
        head += h.first + ": " + h.second + "\r\n";
    }
    head += security;
    return head;
}

namespace {
constexpr char head_only_property[] = "kestra_head_only";
}

void mark_head_only(QTcpSocket* socket, bool head) { socket->setProperty(head_only_property, head); }

bool head_only(const QTcpSocket* socket) { return socket->property(head_only_property).toBool(); }

void write_answer(QTcpSocket* socket, int code, const QByteArray& type, const QByteArray& body, const header_list& extra)
{
    // Content-Length stays the body's size for HEAD, so the head matches the one GET would send.
    socket->write(answer_head(socket, code, type, extra) + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                  + (head_only(socket) ? QByteArray() : body));
}

} // namespace kestra
