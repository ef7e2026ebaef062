#pragma once
#include "web/http_limits.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>

namespace kestra {

struct request_scan;

// One request as the browser view's handlers read it; the accessors are those of Qt's own
// request class, so a handler reads the same either way.
class http_request {
public:
    enum class Method { Get, Post, Head, Other };

    Method method() const { return method_; }
    const QByteArray& method_text() const { return method_text_; }
    const QUrl& url() const { return url_; }
    QUrlQuery query() const { return QUrlQuery(url_); }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The value of the first header of that name (any case); empty when none.
    QByteArray value(const QByteArray& name) const;
    const QByteArray& body() const { return body_; }
    // The client wants the connection closed after the answer (HTTP/1.0 or Connection: close).
    bool closes() const { return closes_; }

private:
    friend struct request_scan;
    friend request_scan scan_request(const QByteArray& bytes);
    Method method_ = Method::Other;
    QByteArray method_text_;
    QUrl url_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    bool closes_ = false;
};

// Whether a comma-separated header value (Connection, say) holds token, in any case.
bool header_has_token(const QByteArray& list, const char* token);

// What the start of a connection's unread bytes holds.
struct request_scan {
    enum class outcome { incomplete, complete, refused };
    outcome result = outcome::incomplete;
    // complete: the request and how many bytes it took.
    http_request request;
    qsizetype size = 0;
    // refused: the status to answer (400, 413, 414, 431) and why.
    int status = 0;
    QByteArray reason;
};

// Looks for one whole request at the start of bytes, within the limits of http_limits: a
// request line, headers, and a body of Content-Length bytes (no chunked bodies). A request
// that cannot fit its limits is refused as soon as that is clear, without waiting for the rest.
request_scan scan_request(const QByteArray& bytes);

} // namespace kestra
