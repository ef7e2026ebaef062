/*
 * Paints a digital reading with its unit. The parts that do not move (ground, bezel and unit) are
 * drawn into a cached pixmap. That pixmap is redrawn only when the size, device ratio, unit or
 * activity changes. Each paint copies it and draws the reading's text over it in the reading's
 * colour, and a changed reading only schedules a repaint.
 */
#include "ui/widgets/numeric_display.h"

#include "ui/widgets/instrument_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace kestra::ui {

namespace style = instrument_style;

numeric_display::numeric_display(const QString& object_name, QWidget* parent)
    : reading_display<QWidget>(parent)
{
    setObjectName(object_name);
    // Every pixel is covered by the cached pixmap, so Qt need not clear the widget before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void numeric_display::set_unit(const QString& unit)
{
    m_unit = unit;
    update();
}

void numeric_display::paintEvent(QPaintEvent*)
{
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The digits take 62% of the height within 8..40 px, so a 34-pixel display gets about 21 px.
    const double value_px = std::clamp(height() * 0.62, 8.0, 40.0);
    const QFont unit_font = style::scale_font(value_px * 0.5, true);
    // The unit's width includes a 6 px gap; with no unit nothing is reserved, and the number
    // reaches the right edge.
    const double unit_w = m_unit.isEmpty() ? 0.0 : QFontMetricsF(unit_font).horizontalAdvance(m_unit) + 6.0;
    const QRectF inner = box.adjusted(4, 1, -4, -1);

    // The bezel and the unit change only with the size, the unit and the activity; six panels
    // repaint their digits many times a second.
    const qreal ratio = devicePixelRatioF();
    // Comparing against the size times the ratio also rebuilds the pixmap after a move to a screen
    // with other scaling.
    if (m_ground.size() != size() * ratio || m_ground_unit != m_unit || m_ground_active != is_active()) {
        m_ground = QPixmap(size() * ratio);
        m_ground.setDevicePixelRatio(ratio);
        m_ground_unit = m_unit;
        m_ground_active = is_active();
        // The unit is drawn gray while active and in the unlit segment colour otherwise.
        QPainter g(&m_ground);
        g.setRenderHint(QPainter::Antialiasing);
        g.fillRect(rect(), style::panel_background);
        g.setPen(QPen(style::bezel, 1.0));
        g.setBrush(style::display_background);
        g.drawRoundedRect(box, 3, 3);
        g.setFont(unit_font);
        g.setPen(is_active() ? style::dim_text : style::inactive_segments);
        g.drawText(QRectF(inner.right() - unit_w, inner.top(), unit_w, inner.height() * 0.9),
                   Qt::AlignRight | Qt::AlignBottom, m_unit);
    }

    QPainter p(this);
    p.drawPixmap(0, 0, m_ground);
    p.setRenderHint(QPainter::Antialiasing);
    QFont value_font = style::scale_font(value_px, true);
    value_font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    p.setFont(value_font);
    p.setPen(reading().shown_colour());
    // The number is right-aligned within the width left over by the unit.
    p.drawText(QRectF(inner.left(), inner.top(), inner.width() - unit_w, inner.height()),
               Qt::AlignRight | Qt::AlignVCenter, reading().text());
}

} // namespace kestra::ui
