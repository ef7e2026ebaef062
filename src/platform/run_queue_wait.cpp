/*
 * Measures how long the thread that constructs it has waited, runnable, for a CPU. The constructor
 * opens that thread's schedstat file once. total_ms rereads it with pread at offset zero, so no
 * seek is needed, and parse_waiting_ms turns the second field from nanoseconds into milliseconds.
 * Off Linux the descriptor stays -1 and every reading is nullopt.
 */
#include "platform/run_queue_wait.h"
#include <QByteArray>
#include <QList>
#include <fcntl.h>
#include <unistd.h>

namespace kestra {

run_queue_wait::run_queue_wait()
{
#ifdef __linux__
    // thread-self names the thread that opens it, for as long as the file stays open.
    fd_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
#endif
}

run_queue_wait::~run_queue_wait()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<qint64> run_queue_wait::total_ms() const
{
    if (fd_ < 0)
        return std::nullopt;
    char text[96];
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    if (n <= 0)
        return std::nullopt;
    return parse_waiting_ms(text, n);
}

std::optional<qint64> run_queue_wait::parse_waiting_ms(const char* text, qsizetype size)
{
    const QList<QByteArray> fields = QByteArray(text, size).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qulonglong waiting_ns = fields.at(1).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Truncates, so 2999999 ns gives 2.
    return static_cast<qint64>(waiting_ns / 1000000);
}

} // namespace kestra
