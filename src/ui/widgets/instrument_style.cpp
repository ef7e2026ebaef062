/*
 * Builds the font and the number text every instrument face uses; both round half to even through
 * round_half_even, so sizes and printed values round the same way.
 */
#include "ui/widgets/instrument_style.h"

#include "channel/rounding.h"

#include <algorithm>
#include <cmath>

namespace kestra::ui::instrument_style {

QFont scale_font(double pixel_size, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size never drops below 6 pixels, and 8.5 rounds to 8.
    font.setPixelSize(std::max(6, static_cast<int>(round_half_even(pixel_size))));
    font.setBold(bold);
    return font;
}

QString fixed_text(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    decimals = std::clamp(decimals, 0, 6);
    const double factor = std::pow(10.0, decimals);
    // For example, 0.125 at 2 decimals scales to 12.5, which rounds to 12 and prints as "0.12".
    const double rounded = round_half_even(value * factor) / factor;
    // -0 would print as "-0" after rounding a small negative value.
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', decimals);
}

} // namespace kestra::ui::instrument_style
