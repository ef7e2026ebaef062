#include "platform/text_codec.h"
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kestra {

QByteArray to_cp1252(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    QByteArray out = encoder.encode(text);
    return out;
}

QString from_cp1252(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    QString out = decoder.decode(bytes);
    return out;
}

bool append_cp1252_line(const QString& path, const QString& line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = to_cp1252(line) + crlf;
    const bool written = file.write(bytes) == bytes.size();
    const bool flushed = file.flush();
    file.close();
    return written && flushed && file.error() == QFileDevice::NoError;
}

} // namespace kestra
