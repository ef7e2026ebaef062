#pragma once
#include "mqtt/mqtt_link.h"
#include "mqtt/mqtt_settings.h"
#include <QTimer>
#include <atomic>
#include <mutex>
#include <vector>

struct mosquitto;

namespace kestra {

// The link to the broker through libmosquitto, whose network loop runs on its own thread and
// reconnects by itself. Its callbacks arrive on that thread and leave it only as signals, which
// reach their receivers through the receivers' event loop. Messages handed over and not yet
// acknowledged stay with the library across a reconnection, which sends them again (after the
// connected report has left, so anything handed over meanwhile may overtake them).
class mqtt_connection final : public mqtt_link {
    Q_OBJECT
public:
    // will_topic gets a retained "false" from the broker when the station goes away unasked.
    mqtt_connection(const mqtt_settings& settings, const QByteArray& will_topic, QObject* parent = nullptr);
    ~mqtt_connection() override;
    mqtt_connection(const mqtt_connection&) = delete;
    mqtt_connection& operator=(const mqtt_connection&) = delete;

    // Starts connecting in the background. False (with the library's reason traced) when the
    // settings cannot be used at all (a certificate file that does not load, for instance).
    bool start() override;
    // The message id of a publication handed to the library, -1 when it refused it.
    int publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain) override;
    // A clean end: the broker drops the last will; the loop thread ends.
    void stop() override;

    // The most messages handed over and not yet acknowledged.
    static constexpr int max_in_flight = 1000;
    // A first connection that fails at once is tried again after this.
    static constexpr int retry_interval_ms = 2000;
    // The library's loop ends for good on some failures (a TLS handshake refused in the loop
    // thread): without a link for two of these checks, the loop is started anew.
    static constexpr int supervise_interval_ms = 5000;

    // The supervision's check (from its timer).
    void supervise_tick();

private:
    static void on_connect(mosquitto*, void* self, int rc);
    static void on_disconnect(mosquitto*, void* self, int rc);
    static void on_publish(mosquitto*, void* self, int mid);
    bool failed(const char* step, int rc) const;
    bool connect_now();

    mqtt_settings settings_;
    QByteArray will_topic_;
    mosquitto* client_ = nullptr;
    void restart_loop();
    void deliver_acknowledgements();

    QTimer retry_;
    QTimer supervise_;
    std::atomic<bool> link_up_{false};
    int checks_down_ = 0;
    // Acknowledgements from the loop thread, handed to the owner's thread in batches: one
    // wake-up of its event loop for all that arrived meanwhile.
    std::mutex acks_mutex_;
    std::vector<int> acks_;
    bool running_ = false;
};

} // namespace kestra
