/*
 * Converts a log line's Windows-1252 bytes to a QString, calling the code page converter only for
 * non-ASCII bytes.
 */
#include "logging/log_text.h"
#include "platform/text_codec.h"

namespace kestra {

QString log_text(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return from_cp1252(QByteArray(bytes.data(), qsizetype(bytes.size())));
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

} // namespace kestra
