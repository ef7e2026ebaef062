#include "mqtt/mqtt_connection.h"
#include "mqtt/mqtt_topics.h"
#include "platform/trace.h"
#include <QFileInfo>
#include <mosquitto.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace kestra {

using steady = std::chrono::steady_clock;

// What the network thread and the owner share. The thread holds it too, so a thread left
// behind at the end never reaches into a destroyed owner: reports go through owner, which the
// owner clears as it goes.
struct mqtt_network {
    mosquitto* client = nullptr;
    QByteArray host;
    int port = 0;

    std::mutex mutex;
    std::condition_variable wake;
    bool stop_requested = false;
    steady::time_point stop_deadline;
    bool done = false;
    mqtt_connection* owner = nullptr; // under mutex
    std::atomic<bool> stopping{false};
    std::atomic<bool> link_up{false};
    std::atomic<int> unacknowledged{0};
    // Acknowledgements handed to the owner's thread in batches: one wake-up of its event loop
    // for all that arrived meanwhile.
    std::vector<int> acks; // under mutex

    template <typename Report>
    void tell_owner(Report report)
    {
        const std::lock_guard lock(mutex);
        if (owner)
            report(*owner);
    }
    // Waits out a pause between attempts; true when the stop came meanwhile.
    bool pause(std::chrono::milliseconds length)
    {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, length, [this] { return stop_requested; });
    }
};

namespace {

void init_library_once()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QByteArray or_null(const QString& text) { return text.isEmpty() ? QByteArray() : text.toLocal8Bit(); }
const char* c_str(const QByteArray& bytes) { return bytes.isEmpty() ? nullptr : bytes.constData(); }

bool failed(const char* step, int rc)
{
    if (rc == MOSQ_ERR_SUCCESS)
        return false;
    trace_line(QStringLiteral("MQTT: ") + QString::fromLatin1(step) + QStringLiteral(" failed: ")
               + QString::fromUtf8(mosquitto_strerror(rc)));
    return true;
}

QString reason_of(int rc)
{
    // This library version has no text of its own for it.
    if (rc == MOSQ_ERR_KEEPALIVE)
        return QStringLiteral("no answer from the broker within the keepalive");
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

void on_connect(mosquitto*, void* data, int rc)
{
    auto* net = static_cast<mqtt_network*>(data);
    net->link_up = rc == 0;
    net->tell_owner([rc](mqtt_connection& c) {
        if (rc == 0)
            emit c.connected();
        else
            emit c.disconnected(QString::fromUtf8(mosquitto_connack_string(rc)));
    });
}

void on_disconnect(mosquitto*, void* data, int rc)
{
    auto* net = static_cast<mqtt_network*>(data);
    net->link_up = false;
    net->tell_owner([rc](mqtt_connection& c) { emit c.disconnected(rc == 0 ? QStringLiteral("disconnected") : reason_of(rc)); });
}

// Runs one connection until it fails or the stop comes.
int run_connection(mqtt_network& net)
{
    int rc = MOSQ_ERR_SUCCESS;
    while (!net.stopping && rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop(net.client, 100, 1);
    return rc;
}

// The stop's grace: what the library holds goes out while the broker answers, then the
// connection ends with a DISCONNECT (so the broker drops the last will).
void drain_and_end(mqtt_network& net)
{
    steady::time_point deadline;
    {
        const std::lock_guard lock(net.mutex);
        deadline = net.stop_deadline;
    }
    int rc = MOSQ_ERR_SUCCESS;
    while (rc == MOSQ_ERR_SUCCESS && net.unacknowledged > 0 && steady::now() < deadline)
        rc = mosquitto_loop(net.client, 50, 1);
    if (!net.link_up)
        return;
    mosquitto_disconnect(net.client);
    const steady::time_point flushed = std::min(deadline, steady::now() + std::chrono::milliseconds(500));
    while (mosquitto_loop(net.client, 50, 1) == MOSQ_ERR_SUCCESS && steady::now() < flushed) {
    }
}

void network_main(std::shared_ptr<mqtt_network> net)
{
    bool first = true;
    auto retry = std::chrono::milliseconds(mqtt_connection::first_retry_ms);
    for (;;) {
        const int rc = first ? mosquitto_connect_async(net->client, net->host.constData(), net->port, mqtt_connection::keepalive_s)
                             : mosquitto_reconnect_async(net->client);
        if (rc == MOSQ_ERR_INVAL || rc == MOSQ_ERR_NOMEM) {
            net->tell_owner([rc](mqtt_connection& c) { emit c.disconnected(reason_of(rc)); });
            break;
        }
        first = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            const int ended = run_connection(*net);
            if (net->stopping)
                break;
            // The library reports a connection it had; a connection attempt that failed is
            // reported here (the publisher says an outage once).
            if (!net->link_up)
                net->tell_owner([ended](mqtt_connection& c) { emit c.disconnected(reason_of(ended)); });
            else
                retry = std::chrono::milliseconds(mqtt_connection::first_retry_ms);
            net->link_up = false;
        } else {
            const QString reason = reason_of(rc);
            net->tell_owner([reason](mqtt_connection& c) { emit c.disconnected(reason); });
        }
        if (net->pause(retry))
            break;
        retry = std::min(retry * 2, std::chrono::milliseconds(mqtt_connection::longest_retry_ms));
    }
    if (net->stopping)
        drain_and_end(*net);
    const std::lock_guard lock(net->mutex);
    net->done = true;
    net->wake.notify_all();
}

} // namespace

mqtt_connection::mqtt_connection(const mqtt_settings& settings, const QByteArray& will_topic, QObject* parent)
    : mqtt_link(parent), settings_(settings), will_topic_(will_topic), network_(std::make_shared<mqtt_network>())
{
    init_library_once();
    network_->owner = this;
    network_->host = settings_.host.toUtf8();
    network_->port = settings_.port;
    network_->client = mosquitto_new(nullptr, true, network_.get());
    if (!network_->client)
        return;
    mosquitto_threaded_set(network_->client, true);
    mosquitto_connect_callback_set(network_->client, &on_connect);
    mosquitto_disconnect_callback_set(network_->client, &on_disconnect);
    mosquitto_publish_callback_set(network_->client, [](mosquitto*, void* data, int mid) {
        auto* net = static_cast<mqtt_network*>(data);
        --net->unacknowledged;
        bool first = false;
        {
            const std::lock_guard lock(net->mutex);
            first = net->acks.empty();
            net->acks.push_back(mid);
            if (first && net->owner)
                QMetaObject::invokeMethod(net->owner, &mqtt_connection::deliver_acknowledgements, Qt::QueuedConnection);
        }
    });
    mosquitto_max_inflight_messages_set(network_->client, max_in_flight);
}

mqtt_connection::~mqtt_connection()
{
    stop();
    bool left_behind = false;
    {
        const std::lock_guard lock(network_->mutex);
        network_->owner = nullptr;
        left_behind = !network_->done && network_->stop_requested;
    }
    // A thread left behind still uses its client; the process is ending and takes both.
    if (network_->client && !left_behind)
        mosquitto_destroy(network_->client);
}

bool mqtt_connection::start()
{
    mosquitto* client = network_->client;
    if (!client) {
        trace_line(QStringLiteral("MQTT: no client (out of memory)"));
        return false;
    }
    if (!settings_.username.isEmpty()
        && failed("login", mosquitto_username_pw_set(client, settings_.username.toUtf8().constData(),
                                                     c_str(or_null(settings_.password)))))
        return false;
    if (settings_.tls) {
        // The library only says "invalid arguments" for a file it cannot read.
        for (const QString& file : {settings_.cafile, settings_.certfile, settings_.keyfile})
            if (!file.isEmpty() && !QFileInfo(file).isReadable()) {
                trace_line(QStringLiteral("MQTT: cannot read ") + file);
                return false;
            }
        const QByteArray ca = or_null(settings_.cafile);
        // Without a CA file the system's store vouches for the broker; the broker is verified
        // either way, and its name must match its certificate.
        const QByteArray ca_dir = ca.isEmpty() ? QByteArray("/etc/ssl/certs") : QByteArray();
        if (failed("TLS set-up", mosquitto_tls_set(client, c_str(ca), c_str(ca_dir), c_str(or_null(settings_.certfile)),
                                                   c_str(or_null(settings_.keyfile)), nullptr))
            || failed("TLS options", mosquitto_tls_opts_set(client, 1, nullptr, nullptr))
            || failed("TLS name check", mosquitto_tls_insecure_set(client, false)))
            return false;
    }
    if (failed("last will", mosquitto_will_set(client, will_topic_.constData(), static_cast<int>(std::strlen(will_payload)),
                                                    will_payload, mqtt_qos, mqtt_topics::online.retained)))
        return false;
    if (settings_.host.isEmpty()) {
        trace_line(QStringLiteral("MQTT: no broker host"));
        return false;
    }
    if (thread_.joinable())
        return true;
    thread_ = std::thread(&network_main, network_);
    return true;
}

int mqtt_connection::publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain)
{
    if (!network_->client)
        return -1;
    int mid = -1;
    const int rc = mosquitto_publish(network_->client, &mid, topic.constData(), static_cast<int>(payload.size()),
                                     payload.constData(), qos, retain);
    // Without a connection the library keeps a QoS 1 message and sends it after the next one:
    // it is handed over like any other, or it would go a second time behind newer ones.
    if (rc == MOSQ_ERR_SUCCESS || (rc == MOSQ_ERR_NO_CONN && qos > 0 && mid > 0)) {
        ++network_->unacknowledged;
        return mid;
    }
    return -1;
}

void mqtt_connection::stop()
{
    if (!thread_.joinable())
        return;
    std::unique_lock lock(network_->mutex);
    network_->stop_requested = true;
    network_->stop_deadline = steady::now() + std::chrono::milliseconds(stop_grace_ms);
    network_->stopping = true;
    network_->wake.notify_all();
    const bool ended = network_->wake.wait_for(lock, std::chrono::milliseconds(stop_grace_ms + stop_margin_ms),
                                               [this] { return network_->done; });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        trace_line(QStringLiteral("MQTT: the network thread did not end within ")
                   + QString::number((stop_grace_ms + stop_margin_ms) / 1000.0) + QStringLiteral(" s; left behind"));
        thread_.detach();
    }
    deliver_acknowledgements();
}

void mqtt_connection::deliver_acknowledgements()
{
    std::vector<int> batch;
    {
        const std::lock_guard lock(network_->mutex);
        batch.swap(network_->acks);
    }
    for (const int mid : batch)
        emit acknowledged(mid);
}

} // namespace kestra
