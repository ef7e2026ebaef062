#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace kestra {

// Appends one CSV field (RFC 4180) to row: as it is, or in double quotes with its quotes doubled
// when it holds a comma, a quote, a CR or an LF. A field with a leading blank is also quoted, so
// a spreadsheet keeps the blank.
void append_csv_field(std::string& row, std::string_view field);
void append_csv_field(std::string& row, const QString& field);

// "\r\n", the record separator of RFC 4180.
inline void end_csv_row(std::string& row) { row += "\r\n"; }

} // namespace kestra
