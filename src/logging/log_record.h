#pragma once
#include <QDateTime>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>

namespace kestra {

// The wall-clock moment of a log line as the station's clock showed it: local time without a
// zone, since the lines carry only a time of day and the header the period's date.
using log_time = std::chrono::local_seconds;

enum class log_line_kind : uint8_t {
    linear,        // REC1
    thermo_curve,  // REC2
    angular_curve, // REC3
    comment,       // <!-- time text -->
    marker,        // <#-- time text --> (test-signal changes)
};

// How many values a REC1 line carries at most: T2 T3 T6 T7 T8 of the STRUCTURE line.
inline constexpr int log_linear_values = 5;
inline constexpr int log_curve_points = 256;

// One line of a measurement log body. Only the fields of its kind are meaningful (a record's
// text is empty); the reader reuses one instance, so a consumer copies what it keeps.
struct log_line {
    log_line_kind kind = log_line_kind::linear;
    log_time at{};
    // The zone's offset from UTC at the line: which pass of an hour a clock put back repeats.
    std::chrono::seconds utc_offset{0};
    int64_t line_number = 0; // 1-based line of the file
    // linear: the values present, in STRUCTURE order; lines of older stations carry fewer.
    int value_count = 0;
    std::array<int32_t, log_linear_values> values{};
    // thermo_curve, angular_curve: always log_curve_points.
    std::array<int32_t, log_curve_points> points{};
    // comment, marker
    QString text;
};

// The instant of a line: lines of different files and of a repeated hour are ordered by it.
inline std::chrono::sys_seconds instant_of(const log_line& line)
{
    return std::chrono::sys_seconds{line.at.time_since_epoch() - line.utc_offset};
}

inline bool is_curve(log_line_kind kind)
{
    return kind == log_line_kind::thermo_curve || kind == log_line_kind::angular_curve;
}

// "REC1", "REC2", "REC3", "comment", "marker".
const char* log_line_kind_name(log_line_kind kind);

QDateTime to_qdatetime(log_time t);
log_time to_log_time(const QDateTime& t);

// "2019-06-25T14:03:27"
QString iso_text(log_time t);

} // namespace kestra
