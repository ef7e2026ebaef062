/*
 * Turns a channel's engine parameters into the texts of the cylinder displays: bar captions,
 * captions of firing positions, and the lines that describe the stroke and cylinder layout.
 * Firing-order entries are decoded into a cylinder number and an optional bank, and
 * number_then_bank formats that pair the same way for the bar captions and the detail captions.
 */
#include "ui/diagrams/cylinder_captions.h"
#include "channel/cylinder_angles.h"
#include "channel/engine_geometry.h"

namespace kestra {

namespace {
QString number_then_bank(const cylinder_name& name)
{
    // An entry that does not decode to a cylinder gives an empty string, and an entry without a
    // bank gives only the number.
    if (!name.valid)
        return QString();
    return QString::number(name.number) + (name.bank.isNull() ? QString() : QString(name.bank));
}
} // namespace

QString bar_caption(int32_t firing_entry, int32_t cylconf)
{
    // An in-line engine shows the raw entry, without decoding it.
    if (cylconf == cylconf_in_line)
        return QString::number(firing_entry);
    return number_then_bank(decode_firing_entry(firing_entry));
}

QStringList bar_captions(const sensor_channel& ch, int16_t speedbar_mode)
{
    const int n = cylinder_count(ch);
    QStringList captions;
    captions.reserve(n);
    // Only the first firing-order entry decides whether the whole engine uses bank letters.
    const bool banks = ch.CYLCONF != cylconf_in_line && firing_order_has_banks(ch.FIRINGORDER[0]);
    for (int b = 1; b <= n; ++b) {
        // Example with banks in cylinder order: bar 3 gives (3 + 1) / 2 = 2 and is odd, so "2A";
        // bar 4 gives "2B".
        if (speedbar_mode != 0)
            captions << bar_caption(ch.FIRINGORDER[static_cast<size_t>(b - 1)], ch.CYLCONF);
        else if (banks)
            // Bank A cylinder c stands on bar 2c - 1, bank B cylinder c on bar 2c.
            captions << QString::number((b + 1) / 2) + (b % 2 == 1 ? QStringLiteral("A") : QStringLiteral("B"));
        else
            captions << QString::number(b);
    }
    return captions;
}

QString detail_caption(int32_t firing_entry)
{
    const cylinder_name name = decode_firing_entry(firing_entry);
    if (name.valid && name.bank.isNull())
        return QStringLiteral("Cyl ") + QString::number(name.number);
    return number_then_bank(name);
}

QString stroke_description(int32_t enginetype)
{
    if (enginetype == enginetype_two_stroke)
        return QStringLiteral("2 stroke engine");
    if (enginetype == enginetype_four_stroke)
        return QStringLiteral("4 stroke engine");
    return QString();
}

QString cylinder_description(const sensor_channel& ch)
{
    if (ch.CYLCONF == cylconf_v_engine)
        return QString::number(ch.NUMZYL) + QStringLiteral(" cylinder V - type");
    if (ch.CYLCONF == cylconf_in_line)
        return QString::number(ch.NUMZYL) + QStringLiteral(" cylinder in line");
    return QString();
}

} // namespace kestra
