/*
 * Sends trace text through one replaceable process-wide sink, standard error by default;
 * trace_line obeys the enabled flag, trace_figure writes regardless.
 */
#include "platform/trace.h"
#include <cstdio>

namespace kestra {

namespace {
bool enabled = true;

void stderr_sink(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    // Flushed so each line shows at once.
    std::fflush(stderr);
}

trace_sink& current_sink()
{
    // Created on first use; scoped_trace_sink swaps this very object and later puts the old one
    // back.
    static trace_sink sink = stderr_sink;
    return sink;
}
} // namespace

void trace_line(const QString& text)
{
    if (enabled)
        current_sink()(text);
}

void trace_figure(const QString& text) { current_sink()(text); }

void set_trace_enabled(bool on) { enabled = on; }
bool trace_enabled() { return enabled; }

scoped_trace_sink::scoped_trace_sink(trace_sink sink) : previous_(current_sink())
{
    current_sink() = std::move(sink);
}

scoped_trace_sink::~scoped_trace_sink() { current_sink() = std::move(previous_); }

} // namespace kestra
