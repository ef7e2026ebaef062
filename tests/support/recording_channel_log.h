/*
 * Implements channel_log by appending one formatted line per call to calls in call order, e.g.
 * "record 1 3", so a test compares the whole sequence.
 */
#pragma once
#include "logging/channel_log.h"
#include <QStringList>

namespace kestra::test {

// Records every call into the measurement logs as one readable line.
class recording_channel_log final : public channel_log {
public:
    void createlog(int channel) override { calls << QStringLiteral("createlog %1").arg(channel); }
    void write_log_record(int channel, int kind) override { calls << QStringLiteral("record %1 %2").arg(channel).arg(kind); }
    // The chained arg fills %2 with the text as given; text inserted by arg is not scanned again.
    void write_log_comment(int channel, const QString& text) override { calls << QStringLiteral("comment %1 %2").arg(channel).arg(text); }
    void write_log_marker(int channel, const QString& text) override { calls << QStringLiteral("marker %1 %2").arg(channel).arg(text); }
    void close_log(int channel) override { calls << QStringLiteral("close_log %1").arg(channel); }

    QStringList calls;
};

} // namespace kestra::test
