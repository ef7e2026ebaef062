#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace kestra {

// How a CSV table is written. The default is RFC 4180 with '.' decimals; spreadsheet() is what
// a spreadsheet set to a decimal-comma locale opens as a table: ';' between fields, ',' in
// numbers, a UTF-8 byte-order mark, and text that would start a formula kept as text.
struct csv_dialect {
    char separator = ',';
    char decimal = '.';
    bool byte_order_mark = false;
    // A text field starting with = + - @ gets a leading ' so a spreadsheet shows it as text and
    // never runs it as a formula.
    bool guard_formulas = false;
    // Times as a spreadsheet reads a date-time ("2026-12-13 14:03:27", local) with the UTC offset
    // in a column of its own, instead of one ISO 8601 text that a spreadsheet keeps as text.
    bool split_offset = false;

    static csv_dialect spreadsheet() { return csv_dialect{';', ',', true, true, true}; }
};

// Appends one text field to row: as it is, or in double quotes with its quotes doubled when it
// holds the separator, a quote, a CR or an LF. A field with a leading blank is also quoted, so
// a spreadsheet keeps the blank.
void append_csv_field(std::string& row, std::string_view field, const csv_dialect& dialect = {});
void append_csv_field(std::string& row, const QString& field, const csv_dialect& dialect = {});

// "\r\n", the record separator of RFC 4180.
inline void end_csv_row(std::string& row) { row += "\r\n"; }

} // namespace kestra
