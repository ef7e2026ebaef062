#pragma once
#include <QtGlobal>
#include <optional>

namespace kestra {

// How long the thread that made it has waited, runnable, for a CPU since it began (the kernel's
// per-thread scheduler statistics). A late timer on a machine whose CPUs are taken by other work,
// or by the host of a virtual machine, shows up here rather than as work of the event loop.
// Made on the thread it measures; reading it is one pread of an open file.
class run_queue_wait {
public:
    run_queue_wait();
    ~run_queue_wait();
    run_queue_wait(const run_queue_wait&) = delete;
    run_queue_wait& operator=(const run_queue_wait&) = delete;

    // Milliseconds waited in all; nothing where the system keeps no such figure.
    std::optional<qint64> total_ms() const;

    // Parses the kernel's "<on cpu ns> <waiting ns> <slices>" line.
    static std::optional<qint64> parse_waiting_ms(const char* text, qsizetype size);

private:
    int fd_ = -1;
};

} // namespace kestra
