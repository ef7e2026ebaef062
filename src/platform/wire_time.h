#pragma once
#include <QString>
#include <QtGlobal>

namespace kestra {

// How long the bytes handed to the driver take on the line: a port closed earlier cuts them
// off, or (with the line's old settings back) sends the rest at the wrong speed.

// Slack on top of the wire time for the driver's and the adapter's own buffers.
inline constexpr int wire_time_margin_ms = 20;

// Milliseconds that `bytes` characters take at the baud rate of a settings text such as
// "38400,n,8,1", ten bits a character, rounded up. An unreadable rate counts as 9600 baud, the
// slowest a line is likely to run at: waiting too long only delays a close.
int wire_time_ms(qint64 bytes, const QString& settings);

// The wait before a port may close after `bytes` reached the driver: wire time plus margin.
int close_delay_ms(qint64 bytes, const QString& settings);

} // namespace kestra
