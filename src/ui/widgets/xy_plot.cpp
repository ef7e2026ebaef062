/*
 * Draws a fixed set of point traces in a square plot centred in the widget, mapping each point
 * through the x and y axis minimum and span. The grid, the origin axes and the reference trace are
 * painted into a cached background pixmap. That pixmap is rebuilt only when m_background_valid is
 * cleared or the size or pixel ratio changes; the other traces are drawn over it on every paint.
 * Setters skip unchanged values and go through trace_changed, which always schedules a repaint.
 * Each trace stops taking points at max_points and reports that once per clear.
 */
#include "ui/widgets/xy_plot.h"

#include "platform/trace.h"
#include "ui/widgets/instrument_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestra::ui {

namespace style = instrument_style;

namespace {
// Every public accessor checks this, so a bad index is ignored or yields an empty value.
bool valid_index(int index)
{
    return index >= 0 && index < xy_plot::trace_count;
}
// Returned by reference for a bad index, so it has to outlive every caller.
const std::vector<QPointF> no_points;
} // namespace

xy_plot::xy_plot(const QString& object_name, QWidget* parent) : QWidget(parent)
{
    setObjectName(object_name);
    // Allowed because paintEvent covers the whole widget with the background pixmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void xy_plot::set_trace(int index, const QString& name, const QColor& colour)
{
    if (!valid_index(index))
        return;
    trace& t = m_traces[static_cast<std::size_t>(index)];
    if (t.name == name && t.colour == colour)
        return;
    t.name = name;
    t.colour = colour;
    trace_changed(index);
}

QString xy_plot::trace_name(int index) const
{
    return valid_index(index) ? m_traces[static_cast<std::size_t>(index)].name : QString();
}

QColor xy_plot::trace_colour(int index) const
{
    return valid_index(index) ? m_traces[static_cast<std::size_t>(index)].colour : QColor();
}

void xy_plot::set_trace_visible(int index, bool visible)
{
    // The panel mirrors the visibility at every refresh; only a change is worth a repaint.
    if (!valid_index(index) || m_traces[static_cast<std::size_t>(index)].visible == visible)
        return;
    m_traces[static_cast<std::size_t>(index)].visible = visible;
    trace_changed(index);
}

bool xy_plot::trace_visible(int index) const
{
    return valid_index(index) && m_traces[static_cast<std::size_t>(index)].visible;
}

void xy_plot::clear()
{
    for (int k = 0; k < trace_count; ++k)
        clear_trace(k);
}

void xy_plot::clear_trace(int index)
{
    if (!valid_index(index))
        return;
    trace& t = m_traces[static_cast<std::size_t>(index)];
    // Reset even on an empty trace, so the next overflow is reported again.
    t.overflow_traced = false;
    if (t.points.empty())
        return;
    t.points.clear();
    trace_changed(index);
}

bool xy_plot::add_point(int index, double x, double y)
{
    // Non-finite coordinates are rejected so they never reach the pixel mapping.
    if (!valid_index(index) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    trace& t = m_traces[static_cast<std::size_t>(index)];
    // Once the trace holds max_points, every further call returns false, and only the first writes
    // a trace line.
    if (t.points.size() >= max_points) {
        if (!t.overflow_traced)
            trace_line(QStringLiteral("xy plot %1: trace %2 full, points dropped").arg(objectName()).arg(index));
        t.overflow_traced = true;
        return false;
    }
    t.points.emplace_back(x, y);
    trace_changed(index);
    return true;
}

const std::vector<QPointF>& xy_plot::points(int index) const
{
    return valid_index(index) ? m_traces[static_cast<std::size_t>(index)].points : no_points;
}

void xy_plot::trace_changed(int index)
{
    // Only the reference trace is baked into the background; the others are redrawn on every paint
    // anyway.
    if (index == reference_trace)
        m_background_valid = false;
    update();
}

bool xy_plot::set_axis(double& axis_min, double& axis_span, double minimum, double span)
{
    // The span divides every pixel mapping, so it must be positive; a rejected call leaves the
    // axis as it was.
    if (!std::isfinite(minimum) || !std::isfinite(span) || span <= 0.0)
        return false;
    if (axis_min == minimum && axis_span == span)
        return true;
    axis_min = minimum;
    axis_span = span;
    m_background_valid = false;
    update();
    return true;
}

bool xy_plot::set_x_axis(double minimum, double span)
{
    return set_axis(m_x_min, m_x_span, minimum, span);
}

bool xy_plot::set_y_axis(double minimum, double span)
{
    return set_axis(m_y_min, m_y_span, minimum, span);
}

QRectF xy_plot::plot_rect() const
{
    // The largest square leaving 3 pixels on each side, at least 4 wide: a 200x120 widget gives
    // side 114 at (43, 3).
    const double side = std::max(4.0, std::min(width(), height()) - 6.0);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QPointF xy_plot::to_pixel(const QPointF& point) const
{
    const QRectF r = plot_rect();
    // The axis minimum lands on the left or bottom edge and minimum plus span on the right or top;
    // y is flipped because pixel rows grow downward.
    return {r.left() + (point.x() - m_x_min) / m_x_span * r.width(),
            r.bottom() - (point.y() - m_y_min) / m_y_span * r.height()};
}

void xy_plot::paint_background(QPainter& p) const
{
    p.fillRect(rect(), style::panel_background);
    const QRectF r = plot_rect();
    p.fillRect(r, style::plot_background);

    // Grid in quarters with the axes through the origin a little brighter.
    p.setPen(QPen(style::grid_line, 0));
    for (int k = 1; k < 4; ++k) {
        p.drawLine(QPointF(r.left() + r.width() * k / 4, r.top()), QPointF(r.left() + r.width() * k / 4, r.bottom()));
        p.drawLine(QPointF(r.left(), r.top() + r.height() * k / 4), QPointF(r.right(), r.top() + r.height() * k / 4));
    }
    const QPointF origin = to_pixel(QPointF(0, 0));
    p.setPen(QPen(style::bezel, 0));
    // Both origin lines are drawn only when the origin lies inside the square; if either
    // coordinate is off-range, neither is.
    if (r.contains(origin)) {
        p.drawLine(QPointF(origin.x(), r.top()), QPointF(origin.x(), r.bottom()));
        p.drawLine(QPointF(r.left(), origin.y()), QPointF(r.right(), origin.y()));
    }
    p.drawRect(r);

    // The reference circle changes as seldom as the grid and keeps its heavier pen, the wide
    // stroke costing nothing once it is in the picture.
    const trace& reference = m_traces[reference_trace];
    if (reference.visible && !reference.points.empty()) {
        // Clip and antialiasing stay set on this painter, which lives only for this one background
        // paint.
        p.setClipRect(r);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(reference.colour, 1.2));
        p.drawPolyline(pixel_line(reference, r));
    }
}

const QPolygonF& xy_plot::pixel_line(const trace& t, const QRectF& r) const
{
    // The same mapping as to_pixel but with the square computed once. m_line is one reused buffer,
    // so the result holds only until the next call.
    m_line.resize(static_cast<qsizetype>(t.points.size()));
    QPointF* out = m_line.data();
    for (const QPointF& point : t.points)
        *out++ = QPointF(r.left() + (point.x() - m_x_min) / m_x_span * r.width(),
                         r.bottom() - (point.y() - m_y_min) / m_y_span * r.height());
    return m_line;
}

void xy_plot::paintEvent(QPaintEvent*)
{
    // The background changes with the size, the axes or the reference circle, the curves with every
    // polar block: only the curves are drawn afresh.
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels, so a resize or a new screen ratio also forces a
    // rebuild.
    if (!m_background_valid || m_background.size() != size() * ratio || m_background.devicePixelRatio() != ratio) {
        m_background = QPixmap(size() * ratio);
        m_background.setDevicePixelRatio(ratio);
        QPainter bp(&m_background);
        paint_background(bp);
        m_background_valid = true;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);

    const QRectF r = plot_rect();
    p.setClipRect(r);
    // The live curves come with every polar block. A one-pixel anti-aliased line takes the
    // rasteriser's fast path; any wider pen goes through the general stroker, which costs ten
    // times as much for the same curve.
    p.setRenderHint(QPainter::Antialiasing);
    // Traces up to reference_trace are skipped here; the reference comes from the background.
    for (int k = reference_trace + 1; k < trace_count; ++k) {
        const trace& t = m_traces[static_cast<std::size_t>(k)];
        if (!t.visible || t.points.empty())
            continue;
        // Width 0 gives the cosmetic one-pixel pen that takes the fast path described above.
        p.setPen(QPen(t.colour, 0));
        p.drawPolyline(pixel_line(t, r));
    }
}

void xy_plot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

} // namespace kestra::ui
