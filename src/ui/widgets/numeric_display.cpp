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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void numeric_display::set_unit(const QString& unit)
{
    m_unit = unit;
    update();
}

void numeric_display::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), style::panel_background);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(style::bezel, 1.0));
    p.setBrush(style::display_background);
    p.drawRoundedRect(box, 3, 3);

    const double value_px = std::clamp(height() * 0.62, 8.0, 40.0);
    const QFont unit_font = style::scale_font(value_px * 0.5, true);
    const double unit_w = m_unit.isEmpty() ? 0.0 : QFontMetricsF(unit_font).horizontalAdvance(m_unit) + 6.0;
    const QRectF inner = box.adjusted(4, 1, -4, -1);

    p.setFont(unit_font);
    p.setPen(is_active() ? style::dim_text : style::inactive_segments);
    p.drawText(QRectF(inner.right() - unit_w, inner.top(), unit_w, inner.height() * 0.9),
               Qt::AlignRight | Qt::AlignBottom, m_unit);

    QFont value_font = style::scale_font(value_px, true);
    value_font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    p.setFont(value_font);
    p.setPen(reading().shown_colour());
    p.drawText(QRectF(inner.left(), inner.top(), inner.width() - unit_w, inner.height()),
               Qt::AlignRight | Qt::AlignVCenter, reading().text());
}

} // namespace kestra::ui
