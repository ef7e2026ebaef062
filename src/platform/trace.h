#pragma once
#include <QString>
#include <functional>

namespace kestra {

// The developer trace: short texts without time stamps or levels. It goes to standard error,
// one line per call, in UTF-8 so the German texts stay readable. It is a process-wide sink
// because every layer reports through it, like the debug output it replaces.
void trace_line(const QString& text);

// A figure the station gives about itself as it ends (its event-loop lag): written even with the
// trace turned off, so a load test that turns it off for its cost still reads the figure.
void trace_figure(const QString& text);

void set_trace_enabled(bool enabled);
bool trace_enabled();

using trace_sink = std::function<void(const QString&)>;

// Replaces the sink for the lifetime of the guard (tests capture the trace this way).
class scoped_trace_sink {
public:
    explicit scoped_trace_sink(trace_sink sink);
    ~scoped_trace_sink();
    scoped_trace_sink(const scoped_trace_sink&) = delete;
    scoped_trace_sink& operator=(const scoped_trace_sink&) = delete;

private:
    trace_sink previous_;
};

} // namespace kestra
