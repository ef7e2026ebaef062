#pragma once
#include "platform/file_append.h"
#include <QByteArray>
#include <QString>

namespace kestra {

// One file the station appends whole lines to, as the operator must see it when the disk fills:
// the first line that cannot be written is told once with the system's reason, the lines lost
// after it are counted, and the first line written again tells the recovery and the count. A
// line torn by a failing write is ended before the next one, so no record runs into another.
class write_failure_tracker {
public:
    // The bytes to write for whole CR LF lines: a CR LF first while an earlier write tore a line.
    QByteArray with_fresh_line(const QByteArray& lines) const;

    // After appending bytes (as with_fresh_line gave them): the text the operator must be told,
    // empty when there is nothing new. who names the writer ("Sensor 2 log"), path the file.
    QString after_append(const append_result& result, const QByteArray& bytes, const QString& who,
                         const QString& path);

    // The file could not even be opened for appending (reason: the system's text): told like a
    // failed write, and the lines meant for it count as lost until one is written again.
    QString open_failed(const QString& who, const QString& path, const QString& reason);

    // Another file takes the lines from now on: whether its last line is torn is its own.
    void file_opened(bool ends_mid_line) { torn_ = ends_mid_line; }

    // Lines dropped without a write (no file open) while writing fails.
    void count_lost(qint64 lines);

    bool failing() const { return failing_; }
    qint64 lost_lines() const { return lost_; }

private:
    bool failing_ = false;
    bool torn_ = false;
    qint64 lost_ = 0;
};

} // namespace kestra
