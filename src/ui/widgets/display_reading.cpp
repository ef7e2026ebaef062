/*
 * Formats a reading's value with its decimals and chooses its colour, using the dim segment grey
 * when the slot is inactive.
 */
#include "ui/widgets/display_reading.h"

#include "ui/widgets/instrument_style.h"

namespace kestra::ui {

QString display_reading::text() const
{
    return instrument_style::fixed_text(value, decimals);
}

QColor display_reading::shown_colour() const
{
    return active ? colour : instrument_style::inactive_segments;
}

} // namespace kestra::ui
