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
bool valid_index(int index)
{
    return index >= 0 && index < xy_plot::trace_count;
}
const std::vector<QPointF> no_points;
} // namespace

xy_plot::xy_plot(const QString& object_name, QWidget* parent) : QWidget(parent)
{
    setObjectName(object_name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void xy_plot::set_trace(int index, const QString& name, const QColor& colour)
{
    if (!valid_index(index))
        return;
    m_traces[static_cast<std::size_t>(index)].name = name;
    m_traces[static_cast<std::size_t>(index)].colour = colour;
    update();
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
    if (!valid_index(index))
        return;
    m_traces[static_cast<std::size_t>(index)].visible = visible;
    update();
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
    t.points.clear();
    t.overflow_traced = false;
    update();
}

bool xy_plot::add_point(int index, double x, double y)
{
    if (!valid_index(index) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    trace& t = m_traces[static_cast<std::size_t>(index)];
    if (t.points.size() >= max_points) {
        if (!t.overflow_traced)
            trace_line(QStringLiteral("xy plot %1: trace %2 full, points dropped").arg(objectName()).arg(index));
        t.overflow_traced = true;
        return false;
    }
    t.points.emplace_back(x, y);
    update();
    return true;
}

const std::vector<QPointF>& xy_plot::points(int index) const
{
    return valid_index(index) ? m_traces[static_cast<std::size_t>(index)].points : no_points;
}

bool xy_plot::set_axis(double& axis_min, double& axis_span, double minimum, double span)
{
    if (!std::isfinite(minimum) || !std::isfinite(span) || span <= 0.0)
        return false;
    axis_min = minimum;
    axis_span = span;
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
    const double side = std::max(4.0, std::min(width(), height()) - 6.0);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QPointF xy_plot::to_pixel(const QPointF& point) const
{
    const QRectF r = plot_rect();
    return {r.left() + (point.x() - m_x_min) / m_x_span * r.width(),
            r.bottom() - (point.y() - m_y_min) / m_y_span * r.height()};
}

void xy_plot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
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
    if (r.contains(origin)) {
        p.drawLine(QPointF(origin.x(), r.top()), QPointF(origin.x(), r.bottom()));
        p.drawLine(QPointF(r.left(), origin.y()), QPointF(r.right(), origin.y()));
    }
    p.drawRect(r);

    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing);
    for (const trace& t : m_traces) {
        if (!t.visible || t.points.empty())
            continue;
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(t.points.size()));
        for (const QPointF& point : t.points)
            line << to_pixel(point);
        p.setPen(QPen(t.colour, 1.2));
        p.drawPolyline(line);
    }
}

void xy_plot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

} // namespace kestra::ui
