#pragma once
#include <QByteArray>
#include <QString>
#include <mutex>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace kestra::test {

struct received_message {
    QByteArray topic;
    QByteArray payload;
    bool retained = false;
};

// A durable subscriber (fixed client id, no clean session, QoS 1) through libmosquitto, on its
// own network thread: what the broker holds for it while it is away arrives when it is back.
class mqtt_subscriber {
public:
    struct options {
        int port = 0;
        QString user;
        QString password;
        QString ca_file; // TLS when set
        QString client_id = QStringLiteral("kestra-test-subscriber");
    };
    mqtt_subscriber(const options& o, const QString& topic_filter);
    ~mqtt_subscriber();
    mqtt_subscriber(const mqtt_subscriber&) = delete;
    mqtt_subscriber& operator=(const mqtt_subscriber&) = delete;

    std::vector<received_message> messages() const;
    bool subscribed() const;

private:
    static void on_connect(mosquitto*, void* self, int rc);
    static void on_subscribe(mosquitto*, void* self, int, int, const int*);
    static void on_message(mosquitto*, void* self, const mosquitto_message* m);

    mosquitto* client_ = nullptr;
    QByteArray filter_;
    mutable std::mutex mutex_;
    std::vector<received_message> messages_;
    bool subscribed_ = false;
};

} // namespace kestra::test
