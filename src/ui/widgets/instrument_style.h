#pragma once
#include <QColor>
#include <QFont>
#include <QString>

// The look shared by every instrument of the panels: one dark face, one font family, one set of
// scale colours, so the gauges, displays and charts read as one instrument panel.
namespace kestra::ui::instrument_style {

inline const QColor panel_background{0x1B, 0x1E, 0x23};
inline const QColor face_dark{0x0E, 0x10, 0x13};
inline const QColor face_light{0x2C, 0x31, 0x38};
inline const QColor bezel{0x5A, 0x62, 0x6D};
inline const QColor scale_text{0xE6, 0xE9, 0xED};
inline const QColor scale_tick{0xD0, 0xD4, 0xDA};
inline const QColor dim_text{0x8C, 0x94, 0x9E};
inline const QColor grid_line{0x3A, 0x40, 0x48};
inline const QColor plot_background{0x0A, 0x0C, 0x0F};
inline const QColor inactive_segments{0x3A, 0x3D, 0x42};
inline const QColor display_background{0x06, 0x07, 0x08};

// Marker colours for the two limit markers of a scale (rated speed, overspeed on the dial).
inline const QColor limit_marker_colours[2] = {QColor(0x4F, 0xD8, 0xFF), QColor(0xFF, 0x45, 0xD0)};

QFont scale_font(double pixel_size, bool bold = false);

// A number as the instruments print it: fixed decimals, rounded half to even through the
// station's one rounding helper; "-" for a value that is not a number.
QString fixed_text(double value, int decimals);

} // namespace kestra::ui::instrument_style
