#pragma once
#include "logging/log_record.h"
#include <string_view>

namespace kestra {

// What one body line of a measurement log holds, read without its line end.
enum class log_body_parse {
    ok,
    not_a_line,   // no REC1/REC2/REC3, comment or marker opening
    bad_time,     // the time is not HH:MM:SS
    bad_values,   // a number that is none, or REC1 with no value or more than five
    bad_points,   // a curve without its 256 points
    not_closed,   // the closing tag is missing (a line cut short)
};

// Fills kind, value_count/values, points or text of out, and the time of day in seconds;
// leaves at and line_number to the caller, who knows the date. Comment and marker texts are
// Windows-1252.
log_body_parse parse_log_body_line(std::string_view line, log_line& out, int& seconds_of_day);

// Where, after its start, a line holds the opening of another line: a line a crash cut short
// has the first line of the reopened file glued to it. npos when none.
size_t next_line_opening(std::string_view line);

// Whether a line that is not whole is the head of one the station writes, cut where a crash
// stopped the writing (the station ends such a line when it reopens the file).
bool is_cut_line(std::string_view line);

// Where a comment or marker text holds the opening of another line with its time: a comment
// cut short with the next line glued on. npos when none.
size_t glued_line_in_text(std::string_view line);

const char* log_body_parse_text(log_body_parse result);

} // namespace kestra
