/*
 * Tracks one appended file across writes so that a failing disk yields one failure message, a
 * count of lost lines and one recovery message. failing_, torn_ and lost_ carry over between
 * calls. with_fresh_line reads torn_, and after_append updates all three from each append_result.
 */
#include "logging/write_failure_tracker.h"

namespace kestra {

namespace {
const QByteArray line_end = QByteArrayLiteral("\r\n");

qint64 line_ends(QByteArrayView bytes) { return bytes.count('\n'); }
} // namespace

QByteArray write_failure_tracker::with_fresh_line(const QByteArray& lines) const
{
    return torn_ ? line_end + lines : lines;
}

QString write_failure_tracker::after_append(const append_result& result, const QByteArray& bytes, const QString& who,
                                            const QString& path)
{
    if (result.complete()) {
        torn_ = false;
        if (!failing_)
            return {};
        const QString text = who + QStringLiteral(": writing ") + path + QStringLiteral(" again, ")
                             + QString::number(lost_) + (lost_ == 1 ? QStringLiteral(" line lost") : QStringLiteral(" lines lost"));
        failing_ = false;
        lost_ = 0;
        return text;
    }
    // Only the lines that reached the file whole are kept; the CR LF that ends a torn line is
    // not one of them.
    const qsizetype prefix = torn_ ? line_end.size() : 0;
    const QByteArrayView lines = QByteArrayView(bytes).sliced(std::min(prefix, bytes.size()));
    const qint64 written_of_lines = std::max<qint64>(0, result.written - prefix);
    // E.g. torn_ set, bytes are CR LF plus two 3-byte lines, and 5 bytes are written: 3 bytes of
    // lines reached the file, holding one line end, so one of the two lines is lost.
    lost_ += line_ends(lines) - line_ends(lines.first(std::min<qint64>(written_of_lines, lines.size())));
    // With nothing written, torn_ stays as it was.
    if (result.written > 0)
        torn_ = bytes.at(result.written - 1) != '\n';
    return open_failed(who, path, system_error_text(result.error));
}

QString write_failure_tracker::open_failed(const QString& who, const QString& path, const QString& reason)
{
    if (failing_)
        return {};
    failing_ = true;
    return who + QStringLiteral(": cannot write ") + path + QStringLiteral(": ") + reason;
}

void write_failure_tracker::count_lost(qint64 lines)
{
    if (failing_)
        lost_ += lines;
}

} // namespace kestra
