/*
 * Answers the Host and Origin checks from what is fixed at construction: the listen address, the
 * scheme, and the names. localhost is added to the names for a loopback or all-address listener,
 * and an all-address listener also accepts every address of this machine.
 */
#include "web/host_check.h"
#include <QNetworkInterface>

namespace kestra {

namespace {

// The host of a Host header without its port and brackets, in lower case.
QString host_part(const QByteArray& header)
{
    const QString text = QString::fromLatin1(header).trimmed().toLower();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // An unclosed bracket gives an empty host, which host_allowed refuses; "[::1]:8080" gives
        // "::1".
        return close < 0 ? QString() : text.mid(1, close - 1);
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // An unbracketed "::1" is cut at its first colon, which leaves an empty host.
    return colon < 0 ? text : text.left(colon);
}

bool listens_on_all(const QHostAddress& a) { return a == QHostAddress::Any || a == QHostAddress::AnyIPv4 || a == QHostAddress::AnyIPv6; }

} // namespace

host_check::host_check(const QHostAddress& listen, bool tls, QStringList names)
    : listen_(listen), scheme_(tls ? "https" : "http"), names_(std::move(names))
{
    if (listens_on_all(listen_))
        local_ = QNetworkInterface::allAddresses();
    if (listen_.isLoopback() || listens_on_all(listen_))
        names_ << QStringLiteral("localhost");
}

bool host_check::host_allowed(const QByteArray& host_header) const
{
    const QString host = host_part(host_header);
    if (host.isEmpty())
        return false;
    const QHostAddress literal(host);
    // Only a host that parses as no address is looked up in names_.
    if (literal.isNull())
        return names_.contains(host);
    if (literal.isEqual(listen_, QHostAddress::TolerantConversion))
        return true;
    return std::any_of(local_.begin(), local_.end(), [&](const QHostAddress& a) { return literal.isEqual(a, QHostAddress::TolerantConversion); });
}

bool host_check::origin_allowed(const QByteArray& origin, const QByteArray& host_header) const
{
    return !origin.isEmpty() && origin.trimmed().toLower() == scheme_ + "://" + host_header.trimmed().toLower();
}

bool host_check::post_allowed(const QByteArray& origin, const QByteArray& fetch_site, const QByteArray& host_header) const
{
    return origin_allowed(origin, host_header) || (origin.trimmed() == "null" && fetch_site.trimmed() == "same-origin");
}

} // namespace kestra
