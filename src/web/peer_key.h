#pragma once
#include <QHostAddress>
#include <QString>

namespace kestra {

// Who a peer counts as for limits and lockouts: an IPv4 address as it is (also when it comes
// mapped into IPv6), an IPv6 address by its /64, the smallest block a single site is given, so
// rotating through the addresses of one network counts as one peer.
QString peer_key(const QHostAddress& address);

// An address as it is written in a URL: IPv6 in brackets.
QString url_host(const QHostAddress& address);

} // namespace kestra
