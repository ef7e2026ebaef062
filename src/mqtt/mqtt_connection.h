#pragma once
#include "mqtt/mqtt_link.h"
#include "mqtt/mqtt_settings.h"
#include <memory>
#include <thread>

namespace kestra {

struct mqtt_network;

// The link to the broker through libmosquitto. Everything that may wait on the network (host
// name look-up, connecting, the library's loop, the end of a connection) runs on a network
// thread of its own; the caller's thread only hands messages over, which the library queues
// and the network thread sends. Reports leave that thread only as signals, which reach their
// receivers through the receivers' event loop. Messages handed over and not yet acknowledged
// stay with the library across a reconnection, which sends them again.
class mqtt_connection final : public mqtt_link {
    Q_OBJECT
public:
    // will_topic gets a retained "false" from the broker when the station goes away unasked.
    mqtt_connection(const mqtt_settings& settings, const QByteArray& will_topic, QObject* parent = nullptr);
    ~mqtt_connection() override;
    mqtt_connection(const mqtt_connection&) = delete;
    mqtt_connection& operator=(const mqtt_connection&) = delete;

    // Starts the network thread, which connects and reconnects by itself. False (with the
    // library's reason traced) when the settings cannot be used at all (a certificate file that
    // does not load, for instance).
    bool start() override;
    // The message id of a publication the library took (also while it has no connection: it
    // sends it after the next one), -1 when it refused it.
    int publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain) override;
    // A clean end in bounded time: the broker gets up to stop_grace_ms to acknowledge what was
    // handed over, then the connection ends whatever the broker does. Acknowledgements that
    // came meanwhile are reported before it returns.
    void stop() override;

    // The most messages handed over and not yet acknowledged.
    static constexpr int max_in_flight = 1000;
    static constexpr int stop_grace_ms = 3000;
    // A network thread still in a host name look-up after the grace and this is left behind
    // with its client (the process is ending) rather than holding the stop.
    static constexpr int stop_margin_ms = 1500;
    static constexpr int keepalive_s = 30;
    // Between connection attempts: from the first to the longest, doubling.
    static constexpr int first_retry_ms = 1000;
    static constexpr int longest_retry_ms = 10000;

    // Reports the acknowledgements the network thread gathered (queued from that thread).
    void deliver_acknowledgements();

private:

    mqtt_settings settings_;
    QByteArray will_topic_;
    std::shared_ptr<mqtt_network> network_;
    std::thread thread_;
};

} // namespace kestra
