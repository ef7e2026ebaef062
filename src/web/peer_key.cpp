/*
 * Turns a peer address into the key for login limits, and into its host form for URLs.
 */
#include "web/peer_key.h"

namespace kestra {

QString peer_key(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    Q_IPV6ADDR ip6 = address.toIPv6Address();
    // Zeroing bytes 8 to 15 keeps the network's first 64 bits, so 2001:db8:1:2:aa:bb:cc:dd gives
    // "2001:db8:1:2::/64".
    for (int i = 8; i < 16; ++i)
        ip6[i] = 0;
    return QHostAddress(ip6).toString() + QStringLiteral("/64");
}

QString url_host(const QHostAddress& address)
{
    const QString text = address.toString();
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + text + QLatin1Char(']') : text;
}

} // namespace kestra
