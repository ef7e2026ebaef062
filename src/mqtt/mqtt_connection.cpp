#include "mqtt/mqtt_connection.h"
#include "mqtt/mqtt_topics.h"
#include <cstring>
#include "platform/trace.h"
#include <QFileInfo>
#include <mosquitto.h>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace kestra {

namespace {

void init_library_once()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QByteArray or_null(const QString& text) { return text.isEmpty() ? QByteArray() : text.toLocal8Bit(); }
const char* c_str(const QByteArray& bytes) { return bytes.isEmpty() ? nullptr : bytes.constData(); }

} // namespace

mqtt_connection::mqtt_connection(const mqtt_settings& settings, const QByteArray& will_topic, QObject* parent)
    : mqtt_link(parent), settings_(settings), will_topic_(will_topic)
{
    init_library_once();
    client_ = mosquitto_new(nullptr, true, this);
    if (!client_)
        return;
    mosquitto_connect_callback_set(client_, &mqtt_connection::on_connect);
    mosquitto_disconnect_callback_set(client_, &mqtt_connection::on_disconnect);
    mosquitto_publish_callback_set(client_, &mqtt_connection::on_publish);
    mosquitto_max_inflight_messages_set(client_, max_in_flight);
    mosquitto_reconnect_delay_set(client_, 1, 10, true);
    retry_.setSingleShot(true);
    retry_.setInterval(retry_interval_ms);
    connect(&retry_, &QTimer::timeout, this, [this] { connect_now(); });
    supervise_.setInterval(supervise_interval_ms);
    connect(&supervise_, &QTimer::timeout, this, &mqtt_connection::supervise_tick);
}

mqtt_connection::~mqtt_connection()
{
    stop();
    if (client_)
        mosquitto_destroy(client_);
}

bool mqtt_connection::failed(const char* step, int rc) const
{
    if (rc == MOSQ_ERR_SUCCESS)
        return false;
    trace_line(QStringLiteral("MQTT: ") + QString::fromLatin1(step) + QStringLiteral(" failed: ")
               + QString::fromUtf8(mosquitto_strerror(rc)));
    return true;
}

bool mqtt_connection::start()
{
    if (!client_) {
        trace_line(QStringLiteral("MQTT: no client (out of memory)"));
        return false;
    }
    if (!settings_.username.isEmpty()
        && failed("login", mosquitto_username_pw_set(client_, settings_.username.toUtf8().constData(),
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
        if (failed("TLS set-up", mosquitto_tls_set(client_, c_str(ca), c_str(ca_dir), c_str(or_null(settings_.certfile)),
                                                   c_str(or_null(settings_.keyfile)), nullptr))
            || failed("TLS options", mosquitto_tls_opts_set(client_, 1, nullptr, nullptr))
            || failed("TLS name check", mosquitto_tls_insecure_set(client_, false)))
            return false;
    }
    if (failed("last will", mosquitto_will_set(client_, will_topic_.constData(), static_cast<int>(std::strlen(offline_payload)),
                                                    offline_payload, mqtt_qos, mqtt_topics::online.retained)))
        return false;
    supervise_.start();
    return connect_now();
}

bool mqtt_connection::connect_now()
{
    const int rc = mosquitto_connect_async(client_, settings_.host.toUtf8().constData(), settings_.port, 30);
    if (rc == MOSQ_ERR_INVAL || rc == MOSQ_ERR_NOMEM) {
        failed("connect", rc);
        return false;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        // A broker that is not there yet is no fault of the settings. Once connected, the
        // library's loop reconnects by itself; a first connection refused at once is tried
        // again from here.
        emit disconnected(QString::fromUtf8(rc == MOSQ_ERR_ERRNO ? strerror(errno) : mosquitto_strerror(rc)));
        retry_.start();
        return true;
    }
    if (failed("network thread", mosquitto_loop_start(client_)))
        return false;
    running_ = true;
    return true;
}

int mqtt_connection::publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain)
{
    int mid = -1;
    const int rc = mosquitto_publish(client_, &mid, topic.constData(), static_cast<int>(payload.size()),
                                     payload.constData(), qos, retain);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

void mqtt_connection::supervise_tick()
{
    if (link_up_ || !running_) {
        checks_down_ = 0;
        return;
    }
    if (++checks_down_ < 2)
        return;
    checks_down_ = 0;
    emit disconnected(QStringLiteral("no connection for ") + QString::number(2 * supervise_interval_ms / 1000)
                      + QStringLiteral(" s"));
    restart_loop();
}

void mqtt_connection::restart_loop()
{
    // Messages handed over stay with the client object and go out after the new connection.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    running_ = false;
    connect_now();
}

void mqtt_connection::stop()
{
    retry_.stop();
    supervise_.stop();
    if (!running_)
        return;
    running_ = false;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
}

void mqtt_connection::on_connect(mosquitto*, void* self, int rc)
{
    auto* c = static_cast<mqtt_connection*>(self);
    c->link_up_ = rc == 0;
    if (rc == 0)
        emit c->connected();
    else
        emit c->disconnected(QString::fromUtf8(mosquitto_connack_string(rc)));
}

void mqtt_connection::on_disconnect(mosquitto*, void* self, int rc)
{
    auto* c = static_cast<mqtt_connection*>(self);
    c->link_up_ = false;
    emit c->disconnected(rc == 0 ? QStringLiteral("disconnected") : QString::fromUtf8(mosquitto_strerror(rc)));
}

void mqtt_connection::on_publish(mosquitto*, void* self, int mid)
{
    auto* c = static_cast<mqtt_connection*>(self);
    bool first = false;
    {
        const std::lock_guard lock(c->acks_mutex_);
        first = c->acks_.empty();
        c->acks_.push_back(mid);
    }
    if (first)
        QMetaObject::invokeMethod(c, &mqtt_connection::deliver_acknowledgements, Qt::QueuedConnection);
}

void mqtt_connection::deliver_acknowledgements()
{
    std::vector<int> batch;
    {
        const std::lock_guard lock(acks_mutex_);
        batch.swap(acks_);
    }
    for (const int mid : batch)
        emit acknowledged(mid);
}

} // namespace kestra
