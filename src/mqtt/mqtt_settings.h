#pragma once
#include "channel/value_units.h"
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

namespace kestra {

inline constexpr char mqtt_section[] = "MQTT";

// Every key read from [MQTT], in the order the integrator's reference lists them.
inline constexpr std::array<std::string_view, 20> mqtt_keys{
    "enabled",          "host",           "port",            "tls",
    "cafile",           "certfile",       "keyfile",         "username",
    "password",         "topic_prefix",   "station",         "queue_mb",
    "measurement_interval_ms", "curve_interval_s", "budget_mb_per_day", "deadband_tsignal",
    "deadband_speed",   "deadband_tvoltage", "deadband_teff_dc", "deadband_teff_ac",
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
    // What a satellite link can afford: the latest measurement at most this often (0: every
    // frame), curves at most this often (0: none), and a day's budget in bytes (0: none).
    int measurement_interval_ms = 1000;
    int curve_interval_s = 60;
    qint64 budget_bytes_per_day = 0;
    // Per value, in its physical unit: a measurement goes only when a value moved more than
    // this since the last one sent (0: any change), or a minute has passed.
    std::array<double, measurement_units.size()> deadband{};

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
