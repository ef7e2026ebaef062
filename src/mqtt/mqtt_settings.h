#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

namespace kestra {

inline constexpr char mqtt_section[] = "MQTT";

// Every key read from [MQTT], in the order the integrator's reference lists them.
inline constexpr std::array<std::string_view, 12> mqtt_keys{
    "enabled", "host", "port", "tls", "cafile", "certfile", "keyfile", "username", "password", "topic_prefix", "station", "queue_mb",
};

// The [MQTT] section of the settings file. A file without it (every file written before the
// station published) leaves publishing off.
struct mqtt_settings {
    bool enabled = false;
    QString host = QStringLiteral("localhost");
    int port = 1883;
    bool tls = false;
    QString cafile;   // empty with tls: the system's certificate store
    QString certfile; // client certificate, optional
    QString keyfile;
    QString username;
    QString password; // never traced, shown or logged
    QString topic_prefix = QStringLiteral("kestra");
    QString station;  // empty in the file: the host name
    qint64 queue_bytes = qint64(512) * 1024 * 1024;

    bool operator==(const mqtt_settings&) const = default;
};

// Reads [MQTT] from the settings file at ini_path. host_name stands in for a missing station.
mqtt_settings read_mqtt_settings(const QString& ini_path, const QString& host_name);

// One topic level from a typed text: "/" would add a level and "+" or "#" are wildcards that no
// published topic may hold, so each of them (and control characters) becomes "_"; an empty text
// becomes "_" too, so the level count stays fixed.
QString topic_level(const QString& text);

// "<prefix>/<station>/" with each part made a safe level (the prefix may hold several levels
// separated by "/", each one made safe on its own).
QString topic_root(const mqtt_settings& settings);

} // namespace kestra
