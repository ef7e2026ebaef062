#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace kestra::test {

// Real sockets and pseudo-terminals deliver their bytes only through the event loop: spin it
// until done() holds. The deadline only bounds a failing test.
template <typename Pred>
bool await_io(Pred done, int max_ms = 5000)
{
    QDeadlineTimer deadline(max_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace kestra::test
