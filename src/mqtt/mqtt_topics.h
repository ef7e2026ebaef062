#pragma once
#include <QString>
#include <array>
#include <string_view>

namespace kestra {

// The version of every JSON body the station publishes ("schema"). 2: physical units in
// measurement, a data_valid flag in status, online always an object with "state", events with
// system, kind and text.
inline constexpr int mqtt_schema = 2;

// What "online" says at a clean end and, as the broker's last will, when the station went away
// unasked; once connected it says "online" with the queue's state (online_body). "online" is
// the field of schema 1, kept for receivers that read it.
inline constexpr char offline_payload[] = R"({"online":false,"schema":2,"state":"offline"})";
inline constexpr char will_payload[] = R"({"online":false,"schema":2,"state":"lost"})";

// Every message goes out with this QoS: the disk queue lets one go only when the broker has
// acknowledged it, and QoS 1 is the level that carries that acknowledgement.
inline constexpr int mqtt_qos = 1;

// One topic under "<prefix>/<station>/": per_system ones lie under sys<n>/ for each system.
// Retained ones hand a new subscriber the last state at once instead of after the next change.
struct mqtt_topic {
    std::string_view leaf;
    bool per_system;
    bool retained;
};

namespace mqtt_topics {
inline constexpr mqtt_topic measurement{"measurement", true, false};
inline constexpr mqtt_topic curves{"curves", true, false};
inline constexpr mqtt_topic status{"status", true, true};
inline constexpr mqtt_topic parameters{"parameters", true, true};
inline constexpr mqtt_topic events{"events", false, false};
inline constexpr mqtt_topic online{"online", false, true};
inline constexpr mqtt_topic engineer_call{"engineer_call", false, true};

// Every topic the station publishes, in the order the integrator's reference lists them.
inline constexpr std::array all{measurement, curves, status, parameters, events, engineer_call, online};
} // namespace mqtt_topics

// The topic below the root: "sys<system>/<leaf>" for a per-system topic, else "<leaf>".
inline QString topic_suffix(const mqtt_topic& topic, int system = 0)
{
    const QString leaf = QString::fromLatin1(topic.leaf.data(), static_cast<qsizetype>(topic.leaf.size()));
    return topic.per_system ? QStringLiteral("sys") + QString::number(system) + QLatin1Char('/') + leaf : leaf;
}

} // namespace kestra
