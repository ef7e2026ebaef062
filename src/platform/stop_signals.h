#pragma once
#include <QObject>
#include <QSocketNotifier>

namespace kestra {

// Turns SIGTERM and SIGINT into a Qt signal on the event loop (self-pipe), so the stop runs as
// an ordinary handler and can write the stop event.
class stop_signals : public QObject {
    Q_OBJECT
public:
    explicit stop_signals(QObject* parent = nullptr);
    ~stop_signals() override;

signals:
    // Once, for the first stop signal.
    void stop_requested(int signal_number);

private:
    QSocketNotifier* notifier_ = nullptr;
    bool stopping_ = false;
};

} // namespace kestra
