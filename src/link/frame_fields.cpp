/*
 * Reads text fields of received frames and checks their check characters with the same sum the
 * outgoing commands use.
 */
#include "link/frame_fields.h"
#include "link/commands.h"
#include "platform/text_codec.h"
#include <QByteArray>
#include <algorithm>

namespace kestra {

QString frame_fields::text(int position, int width) const
{
    // Positions are 1-based. A text starting at or after CR LF is empty, and a longer one is cut
    // off at CR LF.
    const qsizetype start = position - 1;
    if (start < 0 || start >= body_end_)
        return QString();
    const qsizetype n = std::min<qsizetype>(width, body_end_ - start);
    return from_cp1252(QByteArray(data_ + start, n));
}

bool lrc_matches(QByteArrayView frame)
{
    // ":" + LRC + CR LF is the shortest frame that has check characters at all.
    const qsizetype n = frame.size();
    if (n < 5)
        return false;
    // The sum covers the characters between ":" and the two check characters. Only lower-case
    // digits match, unlike hex fields.
    const uint8_t v = lrc_value(frame.sliced(1, n - 5));
    static constexpr char digits[] = "0123456789abcdef";
    return frame[n - 4] == digits[v >> 4] && frame[n - 3] == digits[v & 0x0F];
}

} // namespace kestra
