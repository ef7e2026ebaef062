/*
 * Buffers a CSV table of journal rows in memory and writes it to the device in chunks. The
 * constructor puts the optional UTF-8 byte order mark and the column row into the buffer. add
 * formats one row and flushes once the buffer holds 256 KiB. finish flushes the rest and reports
 * whether every write went through.
 */
#include "alarms/alarm_journal_csv.h"
#include <QDateTime>

namespace kestra {

namespace {

constexpr size_t flush_at = 256 * 1024;
const QString columns[] = {QStringLiteral("time"),  QStringLiteral("utc"),  QStringLiteral("system"),
                           QStringLiteral("location"), QStringLiteral("alarm"), QStringLiteral("text"),
                           QStringLiteral("state"), QStringLiteral("by")};

template <size_t n>
void append_row(std::string& out, const QString (&fields)[n], const csv_dialect& dialect)
{
    // Fields are joined by the dialect's separator, with none before the first, and each is quoted
    // as append_csv_field decides.
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += dialect.separator;
        append_csv_field(out, fields[i], dialect);
    }
    end_csv_row(out);
}

} // namespace

alarm_journal_csv::alarm_journal_csv(QIODevice& out, const csv_dialect& dialect) : out_(out), dialect_(dialect)
{
    if (dialect_.byte_order_mark)
        buffer_ += "\xEF\xBB\xBF";
    append_row(buffer_, columns, dialect_);
}

void alarm_journal_csv::add(const alarm_journal_row& row)
{
    // The UTC column is always written as ISO 8601 in UTC with milliseconds, whatever the local
    // time's offset.
    const QString utc = QDateTime::fromMSecsSinceEpoch(row.utc_ms, Qt::UTC).toString(Qt::ISODateWithMs);
    const QString fields[] = {row.local_time, utc, QString::number(row.system), row.location,
                              row.alarm_id, row.text, row.state, row.by};
    append_row(buffer_, fields, dialect_);
    ++rows_;
    if (buffer_.size() >= flush_at)
        flush();
}

void alarm_journal_csv::flush()
{
    // After one short write nothing more is written, so no row lands after a gap; the buffer is
    // emptied either way.
    if (!failed_ && !buffer_.empty()
        && out_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        failed_ = true;
    buffer_.clear();
}

bool alarm_journal_csv::finish()
{
    flush();
    return !failed_;
}

} // namespace kestra
