/*
 * Appends one CSV field, quoted and escaped as needed, with an optional guard on a leading formula
 * character. The QString overload encodes the text as UTF-8 first.
 */
#include "logging/csv_row.h"

namespace kestra {

void append_csv_field(std::string& row, std::string_view field, const csv_dialect& dialect)
{
    // The '\0' ends the set for find_first_of, which reads it as a C string, so a NUL byte in
    // field does not force quoting.
    const char specials[] = {dialect.separator, '"', '\r', '\n', '\0'};
    const bool guarded = dialect.guard_formulas && !field.empty()
        && std::string_view("=+-@").find(field.front()) != std::string_view::npos;
    const bool quoted = field.find_first_of(specials) != std::string_view::npos || (!field.empty() && field.front() == ' ');
    if (quoted)
        row += '"';
    // The guard goes inside the quotes: with ';' as separator, -5;x becomes "'-5;x".
    if (guarded)
        row += '\'';
    if (!quoted) {
        row += field;
        return;
    }
    for (const char c : field) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

void append_csv_field(std::string& row, const QString& field, const csv_dialect& dialect)
{
    const QByteArray utf8 = field.toUtf8();
    append_csv_field(row, std::string_view(utf8.constData(), size_t(utf8.size())), dialect);
}

} // namespace kestra
