/*
 * Reports the process's state to the service manager through sd_notify: ready with a status,
 * status changes, reloading and stopping. The constructor decides once whether a listener exists
 * (NOTIFY_SOCKET set) and whether a watchdog wants pings. Pings start only with ready and stop
 * with stopping. send does nothing without a listener.
 */
#include "platform/service_notify.h"
#include "platform/trace.h"
#include <systemd/sd-daemon.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kestra {

service_notify::service_notify(QObject* parent) : QObject(parent)
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    listening_ = socket != nullptr && *socket != '\0';
    // Pings come at half the watchdog interval in ms, at least 1: a 30000000 usec watchdog gives
    // 15000 ms.
    uint64_t usec = 0;
    // Also false when WATCHDOG_PID names another process (the variables were inherited).
    if (listening_ && sd_watchdog_enabled(0, &usec) > 0 && usec > 0)
        ping_ms_ = static_cast<int>(std::max<uint64_t>(1, usec / 2000));
    ping_timer_.setInterval(ping_ms_);
    // A late ping is what the manager watches for, so the timer may not drift later on its own.
    ping_timer_.setTimerType(Qt::PreciseTimer);
    connect(&ping_timer_, &QTimer::timeout, this, &service_notify::watchdog_tick);
}

void service_notify::ready(const QString& status)
{
    status_ = status;
    send("READY=1\nSTATUS=" + status.toUtf8());
    if (ping_ms_ > 0 && !ping_timer_.isActive())
        ping_timer_.start();
}

void service_notify::set_status(const QString& status)
{
    if (status == status_)
        return;
    status_ = status;
    send("STATUS=" + status.toUtf8());
}

void service_notify::watchdog_tick() { send("WATCHDOG=1"); }

void service_notify::reloading() { send("RELOADING=1"); }

void service_notify::stopping()
{
    ping_timer_.stop();
    send("STOPPING=1");
}

void service_notify::send(const QByteArray& state)
{
    if (!listening_)
        return;
    const int result = sd_notify(0, state.constData());
    const bool failed = result < 0;
    // failing_ holds the last outcome, so a run of failures is traced once, and a failure after a
    // success is traced again.
    if (failed && !failing_)
        trace_line(QStringLiteral("service manager not told (") + QString::fromLocal8Bit(std::strerror(-result))
                   + QStringLiteral("): ") + QString::fromUtf8(state).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    failing_ = failed;
}

} // namespace kestra
