/*
 * Derives window fonts from a widget's base font, using one fixed table of point sizes and weights
 * per role. Printed chart comments get their own fixed bold font, sized in pixels.
 */
#include "ui/widgets/window_fonts.h"

namespace kestra::ui {

namespace {

struct role_size {
    text_role role;
    int point_size; // 0 keeps the widget's size
    bool bold;
};

constexpr role_size role_sizes[] = {
    {text_role::panel_label, 9, false},    {text_role::panel_caption, 9, false}, {text_role::panel_button, 7, false},
    {text_role::status_text, 9, false},    {text_role::product_label, 0, true},  {text_role::alarm_headline, 28, true},
    {text_role::alarm_relay, 16, true},    {text_role::alarm_line, 12, true},    {text_role::about_product, 18, true},
};

constexpr int print_comment_pixels = 16;

} // namespace

QFont role_font(const QFont& base, text_role role)
{
    QFont font = base;
    // A role missing from the table gets the base font back unchanged.
    for (const role_size& r : role_sizes) {
        if (r.role != role)
            continue;
        // A zero size keeps the base size but still applies the table's weight.
        if (r.point_size > 0)
            font.setPointSize(r.point_size);
        font.setBold(r.bold);
        break;
    }
    return font;
}

QFont print_comment_font()
{
    QFont font(QStringLiteral("arial"));
    font.setPixelSize(print_comment_pixels);
    font.setBold(true);
    return font;
}

} // namespace kestra::ui
