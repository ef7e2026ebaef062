/*
 * Paints a composed detail picture into the widget, scaling scale units to pixels. Each paint
 * recomposes the picture from the shared scene at the current size. Paths are then stroked in
 * order, and texts are placed by their anchors with one font fitted to the longest legend.
 */
#include "ui/diagrams/detail_surface.h"
#include "ui/widgets/bgr_colour.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kestra {

using ui::bgr_to_qcolor;

namespace {

// The legends stand at fixed positions: the text must fit the room before the next stroke.
constexpr double longest_legend_room = 62;
constexpr double text_height_units = 3.2;

QFont fitted_font(double unit)
{
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(std::max(1, static_cast<int>(text_height_units * unit)));
    const double room = longest_legend_room * unit;
    // The font starts at 3.2 units high and drops one pixel at a time while the longest legend is
    // wider than 62 units, stopping at 6 pixels.
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(legend_angle)) > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace

detail_surface::detail_surface(const detail_scene& scene, QWidget* parent) : QWidget(parent), scene_(scene)
{
    setObjectName(QStringLiteral("Image1"));
    setMinimumSize(static_cast<int>(min_units_wide * 2), static_cast<int>(min_units_high * 2));
    setAutoFillBackground(false);
}

double detail_surface::unit() const
{
    // A unit is the largest pixel size at which the minimum extent still fits in both directions;
    // the other direction then holds more units.
    return std::min(width() / min_units_wide, height() / min_units_high);
}

detail_size detail_surface::size_in_units() const
{
    const double u = unit();
    // Example: a widget twice as wide in proportion as the minimum gets 2 * min_units_wide units
    // across, which widens the unrolled graph.
    return {width() / u, height() / u};
}

void detail_surface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Picture colours are 0xBBGGRR values, so they are converted before reaching QColor.
    painter.fillRect(rect(), bgr_to_qcolor(background_bgr));
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = unit();
    const detail_picture picture = compose_detail_picture(scene_, size_in_units());

    for (const picture_path& path : picture.paths) {
        if (path.points.size() < 2)
            continue;
        QPen pen(bgr_to_qcolor(path.colour));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(path.points.size()));
        for (const QPointF& p : path.points)
            polygon << p * u;
        if (path.closed)
            painter.drawPolygon(polygon);
        else
            painter.drawPolyline(polygon);
    }

    const QFont font = fitted_font(u);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    for (const picture_text& t : picture.texts) {
        const QSizeF box(metrics.horizontalAdvance(t.text), metrics.height());
        // The text box is measured in pixels, so the anchor offsets are subtracted after the
        // position is scaled.
        QPointF top_left = t.at * u;
        if (t.anchor == text_anchor::centre)
            top_left -= QPointF(box.width() / 2, box.height() / 2);
        else if (t.anchor == text_anchor::top_centre)
            top_left -= QPointF(box.width() / 2, 0);
        else if (t.anchor == text_anchor::top_right)
            top_left -= QPointF(box.width(), 0);
        painter.drawText(QRectF(top_left, box), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.text);
    }
}

} // namespace kestra
