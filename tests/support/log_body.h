#pragma once
#include <QByteArray>

namespace kestra::test {

// The body of a measurement log: everything after the "<LOG>" line.
inline QByteArray body_of(const QByteArray& file)
{
    const QByteArray mark("<LOG>\r\n");
    const qsizetype at = file.indexOf(mark);
    return at < 0 ? QByteArray("(no header)") : file.mid(at + mark.size());
}

} // namespace kestra::test
