#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kestra::test {

using csv_row = std::vector<QString>;

// An RFC 4180 reader, strict where a spreadsheet would go wrong: fields in double quotes may
// hold commas, doubled quotes and line breaks; a quote inside an unquoted field, text after a
// closing quote, an unterminated quoted field or a bare LF as record end make it fail (nullopt).
// Records end with CR LF; the last one may lack it. UTF-8. A spreadsheet's dialect separates
// fields by ';' instead.
inline std::optional<std::vector<csv_row>> parse_csv(const QByteArray& bytes, QChar separator = QLatin1Char(','))
{
    const QString text = QString::fromUtf8(bytes);
    std::vector<csv_row> rows;
    csv_row row;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n == 0)
        return rows;
    for (;;) {
        field.clear();
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt;
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < n && text[i] != separator && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) {
                if (text[i] == QLatin1Char('"'))
                    return std::nullopt;
                field += text[i++];
            }
        }
        row.push_back(field);
        if (i >= n) {
            rows.push_back(row);
            return rows;
        }
        if (text[i] == separator) {
            ++i;
            continue;
        }
        if (text[i] != QLatin1Char('\r') || i + 1 >= n || text[i + 1] != QLatin1Char('\n'))
            return std::nullopt;
        i += 2;
        rows.push_back(row);
        row.clear();
        if (i >= n)
            return rows;
    }
}

} // namespace kestra::test
