#pragma once
#include "sim_evaluator.h"
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <vector>

namespace kestra::sim {

// The trainer's commands on standard input, while the Evaluators run: each line is echoed with
// the time of day and carried out, or answered with why not. The end of the input ends only
// the listening (a demo started with no input keeps running).
class trainer_console : public QObject {
    Q_OBJECT
public:
    trainer_console(std::vector<std::unique_ptr<evaluator>>& evaluators, std::function<void(const QString&)> say,
                    QObject* parent = nullptr);

    // Listens on the descriptor (standard input); false when it is not open.
    bool listen(int fd = 0);
    void handle_line(const QString& line);

private:
    void on_readable();

    std::vector<std::unique_ptr<evaluator>>& evaluators_;
    std::function<void(const QString&)> say_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int fd_ = -1;
    QByteArray pending_;
};

} // namespace kestra::sim
