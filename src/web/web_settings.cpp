/*
 * Builds a web_settings from the [Web] section, starting from the struct's defaults and replacing
 * a value only when its text is present and acceptable. An empty text counts as absent and is
 * never a problem. The reader helper puts each refused value, with its reason, into problems. A
 * bad enabled, listen, port, certificate or key pair, or flag turns the view off, while a bad
 * tuning number only keeps its default.
 */
#include "web/web_settings.h"
#include "config/bounded_number.h"
#include "config/ini_store.h"

namespace kestra {

namespace {

// Case-insensitive, so "YES" and "Off" are taken; any other text gives nullopt, which lets the
// caller tell a bad value from false.
std::optional<bool> boolean(const QString& value)
{
    static const QStringList on{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on")};
    static const QStringList off{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off")};
    if (on.contains(value, Qt::CaseInsensitive))
        return true;
    if (off.contains(value, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

struct reader {
    const ini_store& ini;
    web_settings& s;

    QString text(const char* key) const { return ini.read_setting(QString::fromLatin1(key)); }
    // With key port and value abc the line reads "[Web] port=abc refused: not a whole number from
    // 0 to 65535; the view stays off". view_off is OR-ed in, so once set it stays set.
    void refuse(const char* key, const QString& value, const QString& why, bool view_off)
    {
        s.problems << QStringLiteral("[Web] %1=%2 refused: %3%4")
                          .arg(QLatin1String(key), value, why, view_off ? QStringLiteral("; the view stays off") : QStringLiteral("; the default is kept"));
        s.view_off = s.view_off || view_off;
    }
    void number(const char* key, int low, int high, int& into, bool view_off = false)
    {
        const QString value = text(key);
        if (value.isEmpty())
            return;
        bool ok = false;
        const int v = value.toInt(&ok);
        // Both bounds are inclusive: for port, 65535 is taken and 65536 is refused, as is any text
        // toInt cannot read.
        if (ok && v >= low && v <= high)
            into = v;
        else
            refuse(key, value, QStringLiteral("not a whole number from %1 to %2").arg(low).arg(high), view_off);
    }
    std::optional<bool> flag(const char* key)
    {
        const QString value = text(key);
        if (value.isEmpty())
            return std::nullopt;
        const auto b = boolean(value);
        // A bad flag always turns the view off, trust_loopback included.
        if (!b)
            refuse(key, value, QStringLiteral("not one of 1, 0, true, false, yes, no, on, off"), true);
        return b;
    }
};

} // namespace

web_settings read_web_settings(const QString& ini_path)
{
    const ini_store ini(ini_path, QString::fromLatin1(web_section));
    web_settings s;
    reader r{ini, s};
    // A missing or refused enabled leaves the view off.
    s.enabled = r.flag("enabled").value_or(false);
    if (const QString listen = r.text("listen"); !listen.isEmpty()) {
        // The text is stored even when it is refused; view_off then keeps it from being used.
        s.listen = listen;
        // Only literal addresses pass; a name such as localhost makes a null QHostAddress and is
        // refused.
        if (QHostAddress(listen).isNull())
            r.refuse("listen", listen, QStringLiteral("not an IP address"), true);
    }
    r.number("port", 0, 65535, s.port, true);
    s.certfile = r.text("certfile");
    s.keyfile = r.text("keyfile");
    // The problem names the one of the two that is set, so with only keyfile given it is keyfile
    // and its path that are reported.
    if (s.certfile.isEmpty() != s.keyfile.isEmpty())
        r.refuse(s.certfile.isEmpty() ? "keyfile" : "certfile", s.certfile.isEmpty() ? s.keyfile : s.certfile,
                 QStringLiteral("a certificate needs its key and a key its certificate (certfile and keyfile)"), true);
    s.users = r.text("users");
    r.number("session_idle_s", 10, 7 * 24 * 3600, s.session_idle_s);
    r.number("session_max_s", 10, 31 * 24 * 3600, s.session_max_s);
    r.number("max_connections", 1, 4096, s.max_connections);
    r.number("max_per_address", 1, 4096, s.max_per_address);
    // An absent value stays nullopt, so loopback_trusted() falls back to whether listen is a
    // loopback address.
    s.trust_loopback = r.flag("trust_loopback");
    // Each name is trimmed and lowercased; empty and blank entries are dropped.
    for (const QString& name : r.text("host_names").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString n = name.trimmed().toLower(); !n.isEmpty())
            s.host_names << n;
    return s;
}

} // namespace kestra
