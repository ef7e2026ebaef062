#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

namespace kestra {

// What the publisher needs of a link to the broker. mqtt_connection is the station's; tests
// give the publisher one whose sends and reports they control.
class mqtt_link : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts connecting in the background. False (traced) when the settings cannot be used.
    virtual bool start() = 0;
    // The message id of a publication handed over, -1 when the link refused it.
    virtual int publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain) = 0;
    // A clean end.
    virtual void stop() = 0;

signals:
    void connected();
    // reason: why the link went or could not be made.
    void disconnected(const QString& reason);
    void acknowledged(int message_id);
};

} // namespace kestra
