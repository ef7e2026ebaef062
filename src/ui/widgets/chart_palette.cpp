/*
 * ink_colour darkens a colour until its qGray value is at most ink_grey_limit. The two palettes,
 * screen and print, are built once as function-local statics. trace applies ink_colour only in a
 * palette with traces_as_ink set, which only print has.
 */
#include "ui/widgets/chart_palette.h"
#include "ui/widgets/instrument_style.h"

namespace kestra::ui {

namespace {
// Below this HSL saturation a colour reads as grey, and no hue is worth keeping.
constexpr int grey_saturation = 48;
const QColor near_black{0x20, 0x20, 0x20};
} // namespace

QColor ink_colour(const QColor& colour)
{
    // Already dark enough: kept unchanged.
    if (qGray(colour.rgb()) <= ink_grey_limit)
        return colour;
    const QColor hsl = colour.toHsl();
    // Greys, white included, have no hue worth keeping.
    if (hsl.hslSaturation() < grey_saturation)
        return near_black;
    // Lowers the lightness in steps of 4, keeping hue and saturation, and returns the first shade
    // that passes. Example: lightness 200 tries 200, 196, 192 and so on.
    for (int lightness = hsl.lightness(); lightness > 0; lightness -= 4) {
        const QColor darker = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness);
        if (qGray(darker.rgb()) <= ink_grey_limit)
            return darker.toRgb();
    }
    return near_black;
}

QColor chart_palette::trace(const QColor& colour) const { return traces_as_ink ? ink_colour(colour) : colour; }

const chart_palette& chart_palette::screen()
{
    namespace style = instrument_style;
    // Screen: traces in their own colours and a width of 0, one device pixel.
    static const chart_palette p{style::panel_background, style::plot_background, style::scale_text, style::dim_text,
                                 style::scale_tick,       style::grid_line,       style::bezel,      false,
                                 0};
    return p;
}

const chart_palette& chart_palette::print()
{
    // Print: white grounds, black text, traces as ink, and lines one painter unit wide.
    static const chart_palette p{Qt::white, Qt::white, Qt::black, QColor(0x70, 0x70, 0x70), QColor(0x40, 0x40, 0x40),
                                 QColor(0xC8, 0xC8, 0xC8), QColor(0x40, 0x40, 0x40), true, 1.0};
    return p;
}

} // namespace kestra::ui
