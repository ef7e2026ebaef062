#pragma once
#include "alarms/alarm_journal_row.h"
#include "logging/csv_row.h"
#include <QIODevice>
#include <string>

namespace kestra {

// Writes journal rows as a CSV table with the measurement logs' CSV writer: a column row, then
// one row per change with its local time (ISO 8601 with the offset of that instant), its UTC
// time, system, location, alarm, text, state and who acknowledged.
class alarm_journal_csv {
public:
    explicit alarm_journal_csv(QIODevice& out, const csv_dialect& dialect = {});

    void add(const alarm_journal_row& row);
    // Writes what is buffered (the column row of a table without rows too); false when the
    // output could not be written, then and at any earlier flush.
    bool finish();
    qint64 rows() const { return rows_; }

private:
    void flush();

    QIODevice& out_;
    csv_dialect dialect_;
    std::string buffer_;
    qint64 rows_ = 0;
    bool failed_ = false;
};

} // namespace kestra
