#include "config/typed_text_check.h"
#include "platform/text_codec.h"

namespace kestra {

namespace {

// Pads to at least four hex digits in upper case: 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600".
QString code_point(char32_t c) { return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper(); }

} // namespace

QString unstorable_text_message(const QString& field, const QString& text)
{
    // An empty result means every character can be stored, so no message is produced.
    const QString c = first_char_outside_cp1252(text);
    if (c.isEmpty())
        return QString();
    // Two UTF-16 units form a surrogate pair, which is combined into one code point.
    const char32_t u = c.size() == 2 ? QChar::surrogateToUcs4(c.at(0), c.at(1)) : c.at(0).unicode();
    // A lone surrogate cannot be shown; its code alone names it.
    const QString shown = QChar::isSurrogate(u) ? QString() : QStringLiteral("\"") + c + QStringLiteral("\" ");
    return field + QStringLiteral(": the character ") + shown + QStringLiteral("(") + code_point(u)
           + QStringLiteral(") cannot be stored, as the settings file and the logs hold Windows-1252 text only. "
                            "Please change the text.");
}

QString unusable_location_message(const QString& field, const QString& text)
{
    // "." and ".." are refused by name before any character test.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return field + QStringLiteral(": \"") + text
               + QStringLiteral("\" names a directory, not a system, and cannot be a location, which names the log files. "
                                "Please change the text.");
    // Control characters are refused as part of a location even when Windows-1252 could hold them.
    // Only after this check does the text go to the storable-character test.
    for (const QChar ch : text)
        if (ch.category() == QChar::Other_Control)
            return field + QStringLiteral(": the control character ") + code_point(ch.unicode())
                   + QStringLiteral(" cannot be part of a location, which names the log files. Please change the text.");
    return unstorable_text_message(field, text);
}

} // namespace kestra
