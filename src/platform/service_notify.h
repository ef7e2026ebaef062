#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

namespace kestra {

// Tells the service manager (systemd, Type=notify) that the station has started, what it is
// doing, and that its event loop still turns. The watchdog ping is sent from a timer on the
// event loop at half the manager's interval, so a loop that stands still stops the pings and the
// manager restarts the station. Where no manager listens (NOTIFY_SOCKET unset: a terminal, the
// desktop) every call does nothing.
class service_notify : public QObject {
    Q_OBJECT
public:
    explicit service_notify(QObject* parent = nullptr);

    // Whether a service manager asked to be told (NOTIFY_SOCKET is set).
    bool listening() const { return listening_; }
    // The ping interval: half of the manager's watchdog interval; 0 when it watches nothing.
    int watchdog_ping_ms() const { return ping_ms_; }

    // Start-up is over: READY with the first status line; starts the watchdog pings.
    void ready(const QString& status);
    // A new status line; sent only when it changed.
    void set_status(const QString& status);
    // What the ping timer calls: one WATCHDOG ping.
    void watchdog_tick();
    bool pinging() const { return ping_timer_.isActive(); }
    // A reload has begun (SIGHUP, systemctl reload); ready() again says it is over.
    void reloading();
    // The stop has begun: the manager waits for the process to end, no longer for pings.
    void stopping();

private:
    void send(const QByteArray& state);

    bool listening_ = false;
    int ping_ms_ = 0;
    QString status_;
    // A failed notification is traced once until one goes through again.
    bool failing_ = false;
    QTimer ping_timer_;
};

} // namespace kestra
