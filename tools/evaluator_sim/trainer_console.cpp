/*
 * Reads the trainer's lines from a file descriptor through a QSocketNotifier and applies them to
 * an evaluators vector it only refers to. on_readable gathers bytes in pending_, cuts out each
 * newline-ended line and hands it to handle_line. handle_line parses the line against the current
 * Evaluator count and echoes it through say_. It then calls play, unplug, replug or sent_summary
 * on the chosen Evaluators.
 */
#include "trainer_console.h"
#include "trainer_command.h"
#include <QTime>
#include <fcntl.h>
#include <unistd.h>

namespace kestra::sim {

trainer_console::trainer_console(std::vector<std::unique_ptr<evaluator>>& evaluators,
                                 std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), evaluators_(evaluators), say_(std::move(say))
{
}

bool trainer_console::listen(int fd)
{
    // F_GETFD fails on a descriptor that is not open, so this checks the descriptor without
    // reading from it.
    if (::fcntl(fd, F_GETFD) < 0)
        return false;
    fd_ = fd;
    // The descriptor stays blocking: it may be the terminal of the shell that started us, and a
    // readable notice means one read returns at once.
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &trainer_console::on_readable);
    return true;
}

void trainer_console::on_readable()
{
    char buf[1024];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    // End of input or a read error: dropping the notifier stops further calls, and a last line
    // with no newline is still carried out.
    if (n <= 0) {
        notifier_.reset();
        if (!pending_.trimmed().isEmpty())
            handle_line(QString::fromLocal8Bit(pending_));
        pending_.clear();
        return;
    }
    pending_.append(buf, n);
    for (qsizetype nl = pending_.indexOf('\n'); nl >= 0; nl = pending_.indexOf('\n')) {
        const QByteArray line = pending_.left(nl);
        pending_.remove(0, nl + 1);
        handle_line(QString::fromLocal8Bit(line));
    }
    // A line nobody ends is nobody's command.
    if (pending_.size() > 4096)
        pending_.clear();
}

void trainer_console::handle_line(const QString& line)
{
    const int count = static_cast<int>(evaluators_.size());
    const trainer_command c = parse_trainer_command(line, count);
    if (c.what == trainer_command::action::none)
        return;
    const QString echo = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" > ") + line.trimmed();
    if (c.what == trainer_command::action::error) {
        say_(echo + QStringLiteral(": ") + c.error);
        return;
    }
    say_(echo);
    if (c.what == trainer_command::action::help) {
        for (const QString& l : trainer_help())
            say_(l);
        return;
    }
    // An evaluator of 0 matches every index, and k matches only index k-1, so "sent all" prints
    // one summary per Evaluator.
    for (int i = 0; i < count; ++i) {
        if (c.evaluator != 0 && c.evaluator != i + 1)
            continue;
        evaluator& e = *evaluators_[static_cast<size_t>(i)];
        switch (c.what) {
        case trainer_command::action::play:
            e.play(c.play);
            break;
        case trainer_command::action::unplug:
            e.unplug();
            break;
        case trainer_command::action::replug:
            e.replug();
            break;
        case trainer_command::action::sent:
            say_(e.sent_summary());
            break;
        default:
            break;
        }
    }
}

} // namespace kestra::sim
