#pragma once
#include "logging/log_merge.h"
#include "logging/scaled_value.h"
#include <QIODevice>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

namespace kestra {

// Writes merged log lines as CSV tables (RFC 4180, UTF-8, CR LF): one row per REC1 record with
// its ISO 8601 local date-time, the location and the five values, named by the header's NAME and
// UNIT and multiplied by its SCALE; optionally the REC2/REC3 curves (time, location, kind, the
// 256 points as recorded) and the comment and marker lines (time, location, kind, text).
class log_csv_export {
public:
    // curves and events may be null: those lines are then left out.
    log_csv_export(QIODevice& records, QIODevice* curves, QIODevice* events);
    log_csv_export(const log_csv_export&) = delete;
    log_csv_export& operator=(const log_csv_export&) = delete;

    void add(const log_merge::item& item);
    // Writes what is buffered (and the column row of a table still without rows); false when
    // an output could not be written.
    bool finish();

    int64_t record_rows() const { return record_rows_; }
    int64_t curve_rows() const { return curve_rows_; }
    int64_t event_rows() const { return event_rows_; }
    // Files whose value columns differ from the first file's (another speed unit): their values
    // stand under the first file's column names, scaled as their own header says.
    const QStringList& warnings() const { return warnings_; }

private:
    struct file_plan {
        bool ready = false;
        std::string location; // as a CSV field
        std::array<scaled_value, log_linear_values> scales;
        QStringList columns;
        std::array<std::string, 2> curve_kinds; // REC2, REC3 as CSV fields
    };
    struct table {
        QIODevice* out = nullptr;
        std::string buffer;
        bool started = false;
    };
    const file_plan& plan_for(const log_merge::item& item);
    void start(table& t, const std::string& column_row);
    void append_time(std::string& row, log_time at);
    void flush_if_full(table& t);
    bool flush(table& t);

    table records_;
    table curves_;
    table events_;
    std::vector<file_plan> plans_;
    QStringList first_columns_;
    QStringList warnings_;
    std::chrono::local_days cached_day_{};
    std::string cached_date_;
    bool write_failed_ = false;
    int64_t record_rows_ = 0;
    int64_t curve_rows_ = 0;
    int64_t event_rows_ = 0;
};

} // namespace kestra
