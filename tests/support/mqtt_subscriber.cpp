/*
 * Wraps one libmosquitto client whose network thread, started here, runs connecting, subscribing
 * and delivery. The static callbacks get the object back through the user pointer given to
 * mosquitto_new and write members under mutex_, while messages() and subscribed() return copies on
 * the test's thread. After each successful connect the filter is subscribed again at QoS 1, so
 * once a reconnect succeeds after a broker restart the held messages arrive.
 */
#include "support/mqtt_subscriber.h"
#include <mosquitto.h>

namespace kestra::test {

mqtt_subscriber::mqtt_subscriber(const options& o, const QString& topic_filter) : filter_(topic_filter.toUtf8())
{
    mosquitto_lib_init();
    // clean_session false with a fixed id lets the broker keep the session and queue QoS 1
    // messages while the client is away; passing this as user data is how the static callbacks
    // reach the object.
    client_ = mosquitto_new(o.client_id.toUtf8().constData(), false, this);
    mosquitto_connect_callback_set(client_, &mqtt_subscriber::on_connect);
    mosquitto_subscribe_callback_set(client_, &mqtt_subscriber::on_subscribe);
    mosquitto_message_callback_set(client_, &mqtt_subscriber::on_message);
    // Retries once a second with no backoff, so a test waiting after a broker restart sees the
    // reconnect quickly.
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    if (!o.user.isEmpty())
        mosquitto_username_pw_set(client_, o.user.toUtf8().constData(), o.password.toUtf8().constData());
    if (!o.ca_file.isEmpty())
        mosquitto_tls_set(client_, o.ca_file.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr);
    // The connect is asynchronous, so the constructor returns before the broker answers; callers
    // poll subscribed() to learn when delivery starts.
    mosquitto_connect_async(client_, "127.0.0.1", o.port, 30);
    mosquitto_loop_start(client_);
}

mqtt_subscriber::~mqtt_subscriber()
{
    // Disconnect first so the loop thread can end; loop_stop with force false then waits for that
    // thread.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

std::vector<received_message> mqtt_subscriber::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

bool mqtt_subscriber::subscribed() const
{
    std::lock_guard lock(mutex_);
    return subscribed_;
}

void mqtt_subscriber::on_connect(mosquitto* m, void* self, int rc)
{
    if (rc == 0)
        mosquitto_subscribe(m, nullptr, static_cast<mqtt_subscriber*>(self)->filter_.constData(), 1);
}

void mqtt_subscriber::on_subscribe(mosquitto*, void* self, int, int, const int*)
{
    auto* s = static_cast<mqtt_subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    s->subscribed_ = true;
}

void mqtt_subscriber::on_message(mosquitto*, void* self, const mosquitto_message* m)
{
    auto* s = static_cast<mqtt_subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    s->messages_.push_back({QByteArray(m->topic), QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
}

} // namespace kestra::test
