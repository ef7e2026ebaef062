#include "logging/csv_row.h"

namespace kestra {

void append_csv_field(std::string& row, std::string_view field)
{
    const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos || (!field.empty() && field.front() == ' ');
    if (!quoted) {
        row += field;
        return;
    }
    row += '"';
    for (const char c : field) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

void append_csv_field(std::string& row, const QString& field)
{
    const QByteArray utf8 = field.toUtf8();
    append_csv_field(row, std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace kestra
