/*
 * Paints an upright bar gauge from the shared gauge_scale. layout derives every position from the
 * widget size. paintEvent then draws the face, colour bands, ticks with numbers, the bar up to the
 * value, the limit wedges and the caption, in that order, so later items lie over earlier ones.
 * y_of and the painting map a value to a row the same way, so a row from y_of lines up with the
 * painted bar top. Colours go through shown, so a disabled gauge paints in gray.
 */
#include "ui/widgets/linear_gauge.h"

#include "ui/widgets/instrument_style.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace kestra::ui {

namespace style = instrument_style;

linear_gauge::linear_gauge(const QString& object_name, QWidget* parent) : scale_gauge(object_name, parent)
{
    // Replaces the scale defaults of 11 majors up to 100 with six majors up to 125, and sets a "%"
    // caption.
    set_major_ticks(6);
    set_scale_maximum(125.0);
    set_caption(QStringLiteral("%"));
}

linear_gauge::geometry linear_gauge::layout() const
{
    geometry g{};
    // The font follows the height and stays within 8..12 px; a 170-pixel gauge gets 10 px.
    g.font_px = std::clamp(height() / 17.0, 8.0, 12.0);
    const double top = g.font_px * 0.8 + 4.0;
    // The bottom leaves room for the caption line that paintEvent draws under the tube.
    const double bottom = height() - g.font_px * 1.6 - 6.0;
    g.label_right = std::max(18.0, g.font_px * 2.2) + 3.0;
    g.band_left = g.label_right + 8.0;
    g.band_width = 4.0;
    const double tube_left = g.band_left + g.band_width + 3.0;
    // On a very small widget the tube still keeps at least 6 px of width and 10 px of height.
    const double tube_right = std::max(tube_left + 6.0, width() - 10.0);
    g.tube = QRectF(tube_left, top, tube_right - tube_left, std::max(10.0, bottom - top));
    return g;
}

double linear_gauge::y_of(double value) const
{
    const geometry g = layout();
    // A value that is not a number sits on the bottom row, because fraction gives nullopt for it.
    const double f = scale().fraction(value).value_or(0.0);
    return g.tube.bottom() - f * g.tube.height();
}

void linear_gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), style::panel_background);
    const gauge_scale& s = scale();
    const geometry g = layout();

    // Face.
    QLinearGradient face(0, 0, width(), 0);
    face.setColorAt(0.0, style::face_light);
    face.setColorAt(1.0, style::face_dark);
    p.setPen(QPen(style::bezel, 1.0));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    // This is the same mapping as y_of, but it reuses this paint's layout instead of computing it
    // again.
    auto y_at = [&](double v) { return g.tube.bottom() - s.fraction(v).value_or(0.0) * g.tube.height(); };

    // Colour bands.
    double from = s.minimum();
    // Each band starts where the previous one ended. A band whose end row is not above its start
    // row is skipped, so bands given out of order or lying wholly outside the range draw nothing.
    for (const scale_section& section : s.sections()) {
        const double y0 = y_at(from);
        const double y1 = y_at(section.end);
        from = section.end;
        if (y1 < y0)
            p.fillRect(QRectF(g.band_left, y1, g.band_width, y0 - y1), shown(section.colour));
    }

    // Ticks and numbers.
    p.setFont(style::scale_font(g.font_px));
    const int majors = s.major_ticks();
    for (int k = 0; k < majors; ++k) {
        const double y = y_at(s.major_tick_value(k));
        p.setPen(QPen(style::scale_tick, 1.2));
        p.drawLine(QPointF(g.label_right + 2.0, y), QPointF(g.band_left - 1.0, y));
        p.setPen(isEnabled() ? style::scale_text : style::dim_text);
        p.drawText(QRectF(0, y - g.font_px, g.label_right, 2 * g.font_px), Qt::AlignRight | Qt::AlignVCenter,
                   s.major_tick_text(k));
        // No minor ticks follow the last major, because it is the scale end.
        if (k + 1 == majors)
            continue;
        p.setPen(QPen(style::scale_tick, 0.8));
        const double next = y_at(s.major_tick_value(k + 1));
        for (int m = 1; m <= s.minor_ticks(); ++m) {
            // Minors split the gap evenly; with 4 per major they sit at 1/5 through 4/5 of the way
            // to the next major.
            const double ym = y + (next - y) * m / (s.minor_ticks() + 1);
            p.drawLine(QPointF(g.label_right + 5.0, ym), QPointF(g.band_left - 1.0, ym));
        }
    }

    // The bar in its channel.
    p.setPen(QPen(style::bezel.darker(130), 1.0));
    p.setBrush(style::display_background);
    p.drawRect(g.tube);
    // A value that is not a number draws no bar. Because fraction pins values to the ends, a value
    // below the range leaves the bar empty and one above it fills the tube.
    if (const auto f = s.fraction(s.value())) {
        // The bar is inset 1.5 px on each side so the channel's outline stays visible.
        const QRectF bar(g.tube.left() + 1.5, g.tube.bottom() - *f * g.tube.height(), g.tube.width() - 3.0,
                         *f * g.tube.height());
        QLinearGradient shade(bar.left(), 0, bar.right(), 0);
        shade.setColorAt(0.0, shown(pointer_colour()).lighter(135));
        shade.setColorAt(1.0, shown(pointer_colour()).darker(125));
        p.fillRect(bar, shade);
    }

    // Limit markers: wedges to the right of the channel pointing at it.
    for (int m = 0; m < gauge_scale::limit_marker_count; ++m) {
        const auto value = s.limit_marker(m);
        if (!value)
            continue;
        const double y = y_at(*value);
        QPolygonF wedge;
        // The wedge's tip touches the tube's right edge, and its 8-pixel base stands at the
        // widget's right edge.
        wedge << QPointF(g.tube.right() + 1.0, y) << QPointF(width() - 2.0, y - 4.0) << QPointF(width() - 2.0, y + 4.0);
        p.setPen(QPen(style::face_dark, 0.8));
        p.setBrush(shown(style::limit_marker_colours[m]));
        p.drawPolygon(wedge);
    }

    p.setFont(style::scale_font(g.font_px, true));
    p.setPen(style::dim_text);
    p.drawText(QRectF(0, height() - g.font_px * 1.6 - 4.0, width(), g.font_px * 1.6), Qt::AlignCenter, caption());
}

} // namespace kestra::ui
