#include "platform/text_codec.h"
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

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

std::optional<QString> utf8_text(const QByteArray& bytes)
{
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString first_char_outside_cp1252(const QString& text)
{
    // What comes back unchanged from the encoder's bytes is held; a substitute or a best-fit
    // neighbour (a full-width letter becoming its narrow one) is not.
    if (from_cp1252(to_cp1252(text)) == text)
        return QString();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString one = text.mid(i, length);
        if (from_cp1252(to_cp1252(one)) != one)
            return one;
        i += length;
    }
    return QString();
}

} // namespace kestra
