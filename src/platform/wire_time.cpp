/*
 * Turns a byte count and a settings text into the milliseconds before a port may close.
 */
#include "platform/wire_time.h"

namespace kestra {

int wire_time_ms(qint64 bytes, const QString& settings)
{
    constexpr qint64 bits_per_char = 10; // start bit, 8 data bits, stop bit
    bool ok = false;
    qint64 baud = settings.section(QLatin1Char(','), 0, 0).trimmed().toLongLong(&ok);
    if (!ok || baud <= 0)
        baud = 9600;
    if (bytes <= 0)
        return 0;
    // Rounded up: 100 bytes at 38400 baud give 1,000,000 / 38400 = 26.04, so 27 ms.
    return static_cast<int>((bytes * bits_per_char * 1000 + baud - 1) / baud);
}

int close_delay_ms(qint64 bytes, const QString& settings)
{
    return wire_time_ms(bytes, settings) + wire_time_margin_ms;
}

} // namespace kestra
