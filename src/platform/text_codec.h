#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace kestra {

// The INI, the measurement logs and the event file are single-byte Windows-1252 text with
// CR LF line ends, byte-compatible with files written by earlier stations.
QByteArray to_cp1252(const QString& text);
QString from_cp1252(const QByteArray& bytes);

// The first character of text that Windows-1252 cannot hold (one whole character, so an emoji
// is both its halves), or an empty string when it holds them all. The encoder would write such
// a character as a substitute byte, which turns a directory or a location into another one.
QString first_char_outside_cp1252(const QString& text);

// The text of bytes an editor saved as UTF-8: some above 127, and valid UTF-8 throughout.
// Windows-1252 text seldom is (a capital accented letter or "Â" .. "ß" directly followed by
// one of "€" .. "¿"); nothing for plain ASCII or anything else.
std::optional<QString> utf8_text(const QByteArray& bytes);

inline constexpr char crlf[] = "\r\n";

} // namespace kestra
