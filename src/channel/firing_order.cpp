/*
 * Decodes a firing-order entry into its bank letter and cylinder number, and makes the caption
 * shown for it.
 */
#include "channel/firing_order.h"

namespace kestra {

cylinder_name decode_firing_entry(int32_t entry)
{
    if (entry < 100)
        return {true, QChar(), entry};
    if (entry > 100 && entry < 200)
        return {true, QLatin1Char('A'), entry - 100};
    if (entry > 200)
        return {true, QLatin1Char('B'), entry - 200};
    // 100 and 200 reach this line and get the default name, whose valid flag is false.
    return {};
}

QString firing_entry_caption(int32_t entry)
{
    const cylinder_name c = decode_firing_entry(entry);
    if (!c.valid)
        return QString();
    return (c.bank.isNull() ? QString() : QString(c.bank)) + QString::number(c.number);
}

} // namespace kestra
