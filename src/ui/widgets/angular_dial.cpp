/*
 * Paints a round dial from the scale_gauge state in two passes. The face (bezel, colour bands,
 * ticks, labels, limit wedges and caption) goes into a cached pixmap. The needle and cap are drawn
 * over it on every paint. The pixmap is rebuilt only when face_revision, the widget size or the
 * device pixel ratio changes. angle_of maps a scale fraction to the screen angle that both passes
 * use.
 */
#include "ui/widgets/angular_dial.h"

#include "ui/widgets/instrument_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestra::ui {

namespace style = instrument_style;

namespace {
// The scale starts at lower left and runs clockwise through 270 degrees to lower right (-45),
// leaving the bottom quarter open for the caption.
constexpr double start_angle = 225.0;
constexpr double sweep = 270.0;

QPointF polar(const QPointF& centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // Y is subtracted because screen y grows downward, so degrees run counter-clockwise from 3
    // o'clock as on paper.
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}
} // namespace

angular_dial::angular_dial(const QString& object_name, QWidget* parent) : scale_gauge(object_name, parent)
{
    set_major_ticks(11);
    set_scale_maximum(1000.0);
    set_caption(QStringLiteral("RPM"));
}

double angular_dial::angle_of(double fraction)
{
    // Example: fraction 0 gives 225, 0.5 gives 90 (straight up) and 1 gives -45.
    return start_angle - sweep * fraction;
}

void angular_dial::paint_face(QPainter& p, QPointF c, double r) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // The whole rectangle is filled first, so the pixmap's corners outside the circle show the
    // panel background.
    p.fillRect(rect(), style::panel_background);
    const gauge_scale& s = scale();

    // Bezel and face.
    QRadialGradient bezel_gradient(c, r, c - QPointF(r * 0.3, r * 0.3));
    bezel_gradient.setColorAt(0.0, style::bezel.lighter(140));
    bezel_gradient.setColorAt(1.0, style::bezel.darker(180));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel_gradient);
    p.drawEllipse(c, r, r);
    const double face_r = r * 0.94;
    QRadialGradient face_gradient(c, face_r);
    face_gradient.setColorAt(0.0, style::face_light);
    face_gradient.setColorAt(1.0, style::face_dark);
    p.setBrush(face_gradient);
    p.drawEllipse(c, face_r, face_r);

    // Colour bands just inside the rim.
    const double band_r = r * 0.84;
    // Kept at least 2 pixels wide on small dials.
    const double band_w = std::max(2.0, r * 0.08);
    const QRectF band_rect(c.x() - band_r, c.y() - band_r, 2 * band_r, 2 * band_r);
    // Each section runs from the previous section's end, or the scale minimum for the first, to
    // its own end. fraction clamps, so ends outside the range pinch against the scale's ends, and
    // an empty or backward section is skipped.
    double from = s.minimum();
    for (const scale_section& section : s.sections()) {
        const double f0 = *s.fraction(from);
        const double f1 = *s.fraction(section.end);
        from = section.end;
        if (f1 <= f0)
            continue;
        p.setPen(QPen(shown(section.colour), band_w, Qt::SolidLine, Qt::FlatCap));
        // drawArc takes sixteenths of a degree, with positive counter-clockwise; the negative span
        // draws clockwise. Example: a section over fractions 0..0.5 starts at 3600 and spans
        // -2160.
        p.drawArc(band_rect, static_cast<int>(angle_of(f0) * 16), static_cast<int>(-sweep * (f1 - f0) * 16));
    }

    // Ticks and numbers.
    const int majors = s.major_ticks();
    const int minors = s.minor_ticks();
    const double outer = r * 0.89;
    p.setPen(QPen(style::scale_tick, std::max(1.0, r * 0.02)));
    for (int k = 0; k < majors; ++k) {
        // The division needs at least two majors; set_major_ticks refuses fewer.
        const double a = angle_of(static_cast<double>(k) / (majors - 1));
        p.drawLine(polar(c, outer, a), polar(c, r * 0.72, a));
    }
    p.setPen(QPen(style::scale_tick, std::max(0.8, r * 0.01)));
    for (int k = 0; k + 1 < majors; ++k)
        for (int m = 1; m <= minors; ++m) {
            // Minors split each gap between majors evenly. Example: with 4 minors, the ticks in
            // gap k sit at k+0.2, k+0.4, k+0.6 and k+0.8 major steps.
            const double a = angle_of((k + static_cast<double>(m) / (minors + 1)) / (majors - 1));
            p.drawLine(polar(c, outer, a), polar(c, r * 0.79, a));
        }
    // Crowded scales with more than 11 numbers get a smaller font so the labels do not overlap.
    const QFont label_font = style::scale_font(std::max(8.0, r * (majors > 11 ? 0.12 : 0.14)));
    p.setFont(label_font);
    p.setPen(isEnabled() ? style::scale_text : style::dim_text);
    const double label_r = r * 0.56;
    for (int k = 0; k < majors; ++k) {
        const double a = angle_of(static_cast<double>(k) / (majors - 1));
        const QPointF at = polar(c, label_r, a);
        // Each number is centred in a box 0.6r wide and 0.2r tall around its point on the label
        // circle.
        const QRectF box(at.x() - r * 0.3, at.y() - r * 0.1, r * 0.6, r * 0.2);
        p.drawText(box, Qt::AlignCenter, s.major_tick_text(k));
    }

    // Limit markers: small wedges on the bezel pointing at the scale.
    for (int m = 0; m < gauge_scale::limit_marker_count; ++m) {
        const auto value = s.limit_marker(m);
        // An unset marker is skipped; a set one is always finite, since set_limit_marker clears a
        // marker given a non-finite value.
        if (!value)
            continue;
        const double a = angle_of(*s.fraction(*value));
        QPolygonF wedge;
        // The tip at 0.86r points inward; the base spans 10 degrees on the rim.
        wedge << polar(c, r * 0.86, a) << polar(c, r * 1.0, a + 5.0) << polar(c, r * 1.0, a - 5.0);
        p.setPen(QPen(style::face_dark, 1.0));
        p.setBrush(shown(style::limit_marker_colours[m]));
        p.drawPolygon(wedge);
    }

    // Caption.
    p.setFont(style::scale_font(std::max(8.0, r * 0.13), true));
    p.setPen(style::dim_text);
    // In the open bottom of the scale, clear of the end numbers.
    p.drawText(QRectF(c.x() - r * 0.5, c.y() + r * 0.62, r, r * 0.2), Qt::AlignCenter, caption());
}

void angular_dial::paintEvent(QPaintEvent*)
{
    const double side = std::min(width(), height());
    // The radius comes from the shorter side, less 1.5 pixels, so the bezel's edge is not clipped.
    const double r = side / 2.0 - 1.5;
    const QPointF c(width() / 2.0, height() / 2.0);
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels for a sharp face on high-DPI screens, which is why its
    // size is compared against the widget size times the ratio.
    if (m_face.isNull() || m_face_key_revision != face_revision() || m_face.size() != size() * dpr
        || m_face.devicePixelRatio() != dpr) {
        QPixmap face(size() * dpr);
        face.setDevicePixelRatio(dpr);
        QPainter fp(&face);
        // Below a radius of 10 only the background is drawn, and the needle is skipped too.
        if (r >= 10.0)
            paint_face(fp, c, r);
        else
            fp.fillRect(rect(), style::panel_background);
        fp.end();
        m_face = face;
        m_face_key_revision = face_revision();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
    if (r < 10.0)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const gauge_scale& s = scale();

    // Needle with a short tail and a cap.
    if (const auto f = s.fraction(s.value())) {
        // fraction is empty only for a NaN value; the dial then shows no needle but still draws
        // the cap. The needle's tip is at 0.8r, its sides at 0.045r and its tail at 0.18r behind
        // the centre.
        const double a = angle_of(*f);
        QPolygonF needle;
        needle << polar(c, r * 0.80, a) << polar(c, r * 0.045, a + 90.0) << polar(c, r * 0.18, a + 180.0)
               << polar(c, r * 0.045, a - 90.0);
        p.setPen(QPen(shown(pointer_colour()).darker(160), 1.0));
        p.setBrush(shown(pointer_colour()));
        p.drawPolygon(needle);
    }
    // The cap's highlight is offset up and left, like the bezel's.
    QRadialGradient cap(c, r * 0.09, c - QPointF(r * 0.03, r * 0.03));
    cap.setColorAt(0.0, style::bezel.lighter(150));
    cap.setColorAt(1.0, style::face_dark);
    p.setPen(Qt::NoPen);
    p.setBrush(cap);
    p.drawEllipse(c, r * 0.08, r * 0.08);
}

} // namespace kestra::ui
