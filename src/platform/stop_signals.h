#pragma once
#include <QObject>
#include <QSocketNotifier>

namespace kestra {

// Turns SIGTERM and SIGINT into a Qt signal on the event loop (self-pipe), so the stop runs as
// an ordinary handler and can write the stop event.
class stop_signals : public QObject {
    Q_OBJECT
public:
    // Whether SIGHUP stops the station as well: a station without windows that was started from a
    // terminal or an SSH session gets it when that session drops, and would otherwise end without
    // its stop event.
    // Under a service manager no session can drop, and SIGHUP is the manager's reload
    // (systemctl reload): it asks for reload_requested instead.
    enum class hangup { left_alone, stops, reloads };

    explicit stop_signals(hangup on_hangup = hangup::left_alone, QObject* parent = nullptr);
    ~stop_signals() override;

signals:
    // Once, for the first stop signal.
    void stop_requested(int signal_number);
    // SIGHUP with hangup::reloads, each time, until a stop.
    void reload_requested();

private:
    QSocketNotifier* notifier_ = nullptr;
    bool stopping_ = false;
    bool hangup_stops_ = false;
    bool hangup_reloads_ = false;
};

} // namespace kestra
