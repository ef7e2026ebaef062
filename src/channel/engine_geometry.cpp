/*
 * Decodes firing-order entries into a bank and a number. From these it builds captions and the
 * position numbers that place V-engine cylinders in alternating bank order.
 */
#include "channel/engine_geometry.h"
#include "channel/sensor_channel.h"

namespace kestra {

cylinder_name decode_firing_entry(int32_t entry)
{
    // Every entry below 100, including 0 and negatives, is taken as a plain number without a bank.
    if (entry < bank_a_base)
        return {true, QChar(), entry};
    if (entry > bank_a_base && entry < bank_b_base)
        return {true, QLatin1Char('A'), entry - bank_a_base};
    if (entry > bank_b_base)
        return {true, QLatin1Char('B'), entry - bank_b_base};
    return {};
}

QString firing_entry_caption(int32_t entry)
{
    const cylinder_name c = decode_firing_entry(entry);
    if (!c.valid)
        return QString();
    return (c.bank.isNull() ? QString() : QString(c.bank)) + QString::number(c.number);
}

int v_position_number(int32_t entry, int32_t first_entry)
{
    if (!firing_order_has_banks(first_entry))
        return entry;
    const cylinder_name c = decode_firing_entry(entry);
    if (!c.valid || c.bank.isNull() || c.number > max_cylinders)
        return 0;
    // Example: A3 gives 5 and B3 gives 6. B13 passes the check above but gives 26, beyond 24, so
    // the next line yields 0.
    const int position = c.bank == QLatin1Char('A') ? 2 * c.number - 1 : 2 * c.number;
    return position <= max_cylinders ? position : 0;
}

} // namespace kestra
