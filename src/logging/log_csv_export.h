#pragma once
#include "logging/log_merge.h"
#include "logging/csv_row.h"
#include "logging/scaled_value.h"
#include <QIODevice>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

namespace kestra {

// Writes merged log lines as CSV tables (RFC 4180, UTF-8, CR LF; or as the dialect says): one
// row per REC1 record with its ISO 8601 local date-time and the UTC offset in force (for a
// spreadsheet: the date-time and the offset in two columns), its sequence number, the location
// and the values, named by the header's NAME with their physical unit (a value the station does
// not know keeps the header's UNIT and SCALE); optionally the REC2/REC3 curves (time, seq,
// location, kind, the 256 points as recorded) and the comment and marker lines (time, seq,
// location, kind, text). seq counts the lines of all three tables in the order they were merged,
// so rows of the same second keep their order, across the tables too.
class log_csv_export {
public:
    // curves and events may be null: those lines are then left out.
    log_csv_export(QIODevice& records, QIODevice* curves, QIODevice* events, const csv_dialect& dialect = {});
    log_csv_export(const log_csv_export&) = delete;
    log_csv_export& operator=(const log_csv_export&) = delete;

    // Every file whose lines may come is declared before the first add: the column row names
    // the value columns of them all. A value whose name or unit differs between files (two
    // speed scales) gets a column of its own, so no column mixes units.
    void declare(const log_header_info& header);
    // The value columns of a file's records: NAME [UNIT] of each, in STRUCTURE order.
    static QStringList record_columns(const log_header_info& header);

    void add(const log_merge::item& item);
    // Writes what is buffered (and the column row of a table still without rows); false when
    // an output could not be written.
    bool finish();

    int64_t record_rows() const { return record_rows_; }
    int64_t curve_rows() const { return curve_rows_; }
    int64_t event_rows() const { return event_rows_; }
    // Columns of a file that was not declared, met after the column row was written.
    const QStringList& warnings() const { return warnings_; }

private:
    struct file_plan {
        bool ready = false;
        std::string location; // as a CSV field
        std::array<scaled_value, log_linear_values> scales;
        std::array<int, log_linear_values> column{}; // of each value, in columns_
        std::array<std::string, 2> curve_kinds; // REC2, REC3 as CSV fields
    };
    struct table {
        QIODevice* out = nullptr;
        std::string buffer;
        bool started = false;
    };
    const file_plan& plan_for(const log_merge::item& item);
    std::string field(const QString& text) const;
    int column_index(const QString& name, const QString& file);
    void append_value(std::string& row, const scaled_value& scale, int32_t raw) const;
    void start(table& t, const std::string& column_row);
    // "time,seq,location" (or "time;utc_offset;seq;location"), without the row's end.
    std::string leading_columns() const;
    void append_time(std::string& row, log_time at);
    void flush_if_full(table& t);
    bool flush(table& t);

    csv_dialect dialect_;
    table records_;
    table curves_;
    table events_;
    std::vector<file_plan> plans_;
    QStringList columns_;
    QStringList warnings_;
    std::chrono::local_days cached_day_{};
    std::string cached_date_;
    bool write_failed_ = false;
    int64_t record_rows_ = 0;
    int64_t curve_rows_ = 0;
    int64_t event_rows_ = 0;
    int64_t sequence_ = 0;
};

} // namespace kestra
