#pragma once
#include <QByteArray>
#include <QString>

namespace kestra {

// The INI, the measurement logs and the event file are single-byte Windows-1252 text with
// CR LF line ends, byte-compatible with files written by earlier stations.
QByteArray to_cp1252(const QString& text);
QString from_cp1252(const QByteArray& bytes);

inline constexpr char crlf[] = "\r\n";

// Appends one line (text + CR LF, Windows-1252) to a file and flushes it. Creates the file when
// absent. Returns false when the file cannot be opened or fully written.
bool append_cp1252_line(const QString& path, const QString& line);

} // namespace kestra
