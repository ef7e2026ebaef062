#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace kestra {

// Which Host and Origin a request to the browser view may carry. Host must name the station:
// the address it listens on (when it listens on all, any address of this machine), localhost
// when loopback reaches it, or a configured name; a page of a name that merely resolves to the
// station (DNS rebinding) is refused. Origin must be the view's own: its scheme and the Host
// the request was sent to, port included.
class host_check {
public:
    host_check(const QHostAddress& listen, bool tls, QStringList names);

    bool host_allowed(const QByteArray& host_header) const;
    bool origin_allowed(const QByteArray& origin, const QByteArray& host_header) const;
    // A post of the view's own page: its Origin, or the "null" a browser sends under
    // Referrer-Policy no-referrer together with a Sec-Fetch-Site it sets itself and no page can.
    bool post_allowed(const QByteArray& origin, const QByteArray& fetch_site, const QByteArray& host_header) const;

private:
    QHostAddress listen_;
    QByteArray scheme_;
    QStringList names_;
    QList<QHostAddress> local_;
};

} // namespace kestra
