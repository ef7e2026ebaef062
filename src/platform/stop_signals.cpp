#include "platform/stop_signals.h"
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestra {

namespace {
int pipe_fds[2] = {-1, -1};

extern "C" void on_stop_signal(int sig)
{
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const auto n = ::write(pipe_fds[1], &byte, 1);
}
} // namespace

stop_signals::stop_signals(hangup on_hangup, QObject* parent) : QObject(parent), hangup_stops_(on_hangup == hangup::stops), hangup_reloads_(on_hangup == hangup::reloads)
{
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(pipe_fds[0], &byte, 1) == 1) {
            if (byte == SIGHUP && hangup_reloads_) {
                if (!stopping_)
                    emit reload_requested();
                continue;
            }
            // Only the first stop counts; the station is ending after it.
            if (!stopping_) {
                stopping_ = true;
                emit stop_requested(byte);
            }
        }
    });
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (hangup_stops_ || hangup_reloads_)
        sigaction(SIGHUP, &action, nullptr);
}

stop_signals::~stop_signals()
{
    // After a stop the process is on its way out: a late second signal must not kill it
    // before it has closed its files.
    const auto after = stopping_ ? SIG_IGN : SIG_DFL;
    std::signal(SIGTERM, after);
    std::signal(SIGINT, after);
    if (hangup_stops_ || hangup_reloads_)
        std::signal(SIGHUP, after);
}

} // namespace kestra
