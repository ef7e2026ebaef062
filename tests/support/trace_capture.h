#pragma once
#include "platform/trace.h"
#include <QStringList>

namespace kestra::test {

// Collects the trace lines written while it lives.
class trace_capture {
public:
    trace_capture() : guard_([this](const QString& t) { lines << t; }) {}
    QStringList lines;

private:
    scoped_trace_sink guard_;
};

} // namespace kestra::test
