#pragma once
// The settings that make a publisher reach the test's own mosquitto on 127.0.0.1.
#include "mqtt/mqtt_settings.h"
#include "support/mosquitto_broker.h"

namespace kestra::bench {

inline mqtt_settings local_broker_settings(const test::mosquitto_broker& broker)
{
    mqtt_settings s;
    s.enabled = true;
    s.host = QStringLiteral("127.0.0.1");
    s.port = broker.port();
    s.username = QString::fromLatin1(test::mosquitto_broker::user);
    s.password = QString::fromLatin1(test::mosquitto_broker::password);
    return s;
}

} // namespace kestra::bench
