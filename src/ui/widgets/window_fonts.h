#pragma once
#include <QFont>

namespace kestra::ui {

// What a text is in the windows; its size and weight come from one table (window_fonts.cpp),
// so the panels, the alarm window and the dialogs read as one station.
enum class text_role {
    panel_label,    // lamp captions, relay and inhibit labels of a sensor panel
    panel_caption,  // the small captions beside a panel's digits, the Evaluator message
    panel_button,   // the small buttons of a sensor panel
    status_text,    // the status text under the panels
    product_label,  // the product name beside the time ranges
    alarm_headline, // "ATTENTION"
    alarm_relay,    // "Main Alarm Relay triggered!"
    alarm_line,     // one system's line in the alarm window
    about_product,  // the product name in the About window
};

// The font of a role on top of a widget's own font (the desktop's family and style).
QFont role_font(const QFont& base, text_role role);

// The comment lines of a printed chart page: 12 points at 96 pixels per inch, the page being
// painted in those pixels.
QFont print_comment_font();

} // namespace kestra::ui
