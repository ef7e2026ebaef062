/*
 * Converts between 0xBBGGRR integers and QColor by byte shifts: red is the low byte, blue the
 * third.
 */
#include "ui/widgets/bgr_colour.h"

namespace kestra::ui {

QColor bgr_to_qcolor(int bgr)
{
    // Shifting unsigned bits avoids sign issues; any bits above the third byte are ignored.
    const auto bits = static_cast<unsigned>(bgr);
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

int qcolor_to_bgr(const QColor& colour)
{
    // toRgb first, so an HSV or HSL colour yields its RGB components.
    const QColor rgb = colour.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

} // namespace kestra::ui
