/*
 * Test doubles for the log and curve interfaces that append each call as one text line in call
 * order. The log also returns a preset last_line time and can run a hook on each call.
 */
#pragma once
#include "channel/curve_evaluation.h"
#include "logging/channel_log.h"
#include <QStringList>
#include <functional>

namespace kestra::test {

// Records the calls of the frame decoder and the status evaluation into the measurement log
// and the curve evaluation, as "comment 0 Evaluator connected", "record 1 3", ...
class recording_channel_log final : public channel_log {
public:
    void createlog(int c) override { add(QStringLiteral("createlog %1").arg(c)); }
    void write_log_record(int c, int kind) override { add(QStringLiteral("record %1 %2").arg(c).arg(kind)); }
    // The text is appended rather than passed through arg, so it lands unchanged even when it
    // holds % sequences.
    void write_log_comment(int c, const QString& t) override { add(QStringLiteral("comment %1 ").arg(c) + t); }
    void write_log_marker(int c, const QString& t) override { add(QStringLiteral("marker %1 ").arg(c) + t); }
    void close_log(int c) override { add(QStringLiteral("close_log %1").arg(c)); }
    // Returns last_line for every channel; a test sets it to steer code that asks when a log was
    // last written.
    QDateTime last_line_time(int) const override { return last_line; }

    QStringList calls;
    QDateTime last_line;
    std::function<void(const QString&)> on_call;

private:
    void add(const QString& s)
    {
        // The hook runs before the line is stored, so inside on_call the list does not yet hold
        // the current line.
        if (on_call)
            on_call(s);
        calls << s;
    }
};

class recording_curve_evaluation final : public curve_evaluation {
public:
    void disp_thermosignal(int c) override { calls << QStringLiteral("disp_thermosignal %1").arg(c); }
    void disp_angular(int c) override { calls << QStringLiteral("disp_angular %1").arg(c); }
    QStringList calls;
};

} // namespace kestra::test
