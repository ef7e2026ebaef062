/*
 * Shows a reading on QLCDNumber segments. Each time the reading changes it resets the palette to
 * the reading's colour and sets the text to show. The constructor runs the same step once, so the
 * display starts out in the right colours.
 */
#include "ui/widgets/seven_segment_display.h"

#include "ui/widgets/instrument_style.h"

#include <QPalette>

namespace kestra::ui {

seven_segment_display::seven_segment_display(const QString& object_name, QWidget* parent, int digits)
    : reading_display<QLCDNumber>(digits, parent)
{
    setObjectName(object_name);
    setSegmentStyle(QLCDNumber::Flat);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    reading_changed();
}

QString seven_segment_display::shown_text() const
{
    const QString text = reading().text();
    // The decimal point takes no digit place on the segments.
    const qsizetype places = text.size() - (text.contains(QLatin1Char('.')) ? 1 : 0);
    // With 5 digits, "123.45" needs 5 places and is shown, while "123456" needs 6 and shows E.
    return places > digitCount() ? QStringLiteral("E") : text;
}

void seven_segment_display::reading_changed()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, instrument_style::display_background);
    pal.setColor(QPalette::WindowText, reading().shown_colour());
    pal.setColor(QPalette::Light, instrument_style::bezel);
    pal.setColor(QPalette::Dark, instrument_style::face_dark);
    setPalette(pal);
    // The text is the one checked against the digit count, so an "E" replaces a number that does
    // not fit.
    display(shown_text());
}

} // namespace kestra::ui
