/*
 * Reads the [MQTT] section into mqtt_settings, keeping each default when a key is missing,
 * unparsable or out of range, and builds the topic root from prefix and station, each level made
 * safe on its own.
 */
#include "mqtt/mqtt_settings.h"
#include "config/ini_store.h"

namespace kestra {

namespace {

// Only "1" or "true" in any case count as on; "yes" or "on" leave the setting off.
bool is_on(const QString& value) { return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

} // namespace

mqtt_settings read_mqtt_settings(const QString& ini_path, const QString& host_name)
{
    const ini_store ini(ini_path, QString::fromLatin1(mqtt_section));
    const auto text = [&ini](const char* key) { return ini.read_setting(QString::fromLatin1(key)); };
    mqtt_settings s;
    s.enabled = is_on(text("enabled"));
    if (const QString host = text("host"); !host.isEmpty())
        s.host = host;
    bool ok = false;
    // Only 1 to 65535 replace the default port.
    if (const int port = text("port").toInt(&ok); ok && port > 0 && port < 65536)
        s.port = port;
    s.tls = is_on(text("tls"));
    // TLS moves the default to 8883 only when the port key is empty.
    if (s.tls && !text("port").size())
        s.port = 8883;
    s.cafile = text("cafile");
    s.certfile = text("certfile");
    s.keyfile = text("keyfile");
    s.username = text("username");
    s.password = text("password");
    if (const QString prefix = text("topic_prefix"); !prefix.isEmpty())
        s.topic_prefix = prefix;
    s.station = text("station");
    if (s.station.isEmpty())
        s.station = host_name;
    // Megabytes to bytes, e.g. 64 gives 67108864; zero or less keeps the 512 MB default.
    if (const qint64 mb = text("queue_mb").toLongLong(&ok); ok && mb > 0)
        s.queue_bytes = mb * 1024 * 1024;
    // A value that is no number, or a negative one, leaves the default.
    if (const int ms = text("measurement_interval_ms").toInt(&ok); ok && ms >= 0)
        s.measurement_interval_ms = ms;
    if (const int seconds = text("curve_interval_s").toInt(&ok); ok && seconds >= 0)
        s.curve_interval_s = seconds;
    // Fractions are allowed, e.g. 0.5 gives 524288 bytes; 0 means no budget.
    if (const double mb = text("budget_mb_per_day").toDouble(&ok); ok && mb >= 0 && mb < 1e9)
        s.budget_bytes_per_day = static_cast<qint64>(mb * 1024 * 1024);
    for (size_t i = 0; i < measurement_units.size(); ++i) {
        // The key is deadband_ followed by the unit's name in lower case with spaces as
        // underscores.
        const QByteArray key = "deadband_" + unit_text(measurement_units[i].name).toLower().replace(QLatin1Char(' '), QLatin1Char('_')).toLatin1();
        if (const double band = text(key.constData()).toDouble(&ok); ok && band >= 0)
            s.deadband[i] = band;
    }
    return s;
}

QString topic_level(const QString& text)
{
    QString level = text;
    // For example "a/b+c" becomes "a_b_c".
    for (QChar& c : level)
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return level.isEmpty() ? QStringLiteral("_") : level;
}

QString topic_root(const mqtt_settings& settings)
{
    QString root;
    // Empty parts are skipped, so a prefix "x//y/" gives "x/y/", and an empty station still adds
    // the level "_".
    for (const QString& part : settings.topic_prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        root += topic_level(part) + QLatin1Char('/');
    return root + topic_level(settings.station) + QLatin1Char('/');
}

} // namespace kestra
