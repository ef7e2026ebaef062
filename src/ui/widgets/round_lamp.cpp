#include "ui/widgets/round_lamp.h"

#include "ui/widgets/instrument_style.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace kestra::ui {

namespace style = instrument_style;

round_lamp::round_lamp(const QString& object_name, QWidget* parent) : QWidget(parent)
{
    setObjectName(object_name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void round_lamp::set_on(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void round_lamp::set_colour(const QColor& colour)
{
    m_colour = colour;
    update();
}

QColor round_lamp::off_colour() const
{
    // A quarter of the hue over the dark face: recognisably red, yellow or green, clearly unlit.
    const QColor c = m_colour.toRgb();
    const QColor& d = style::face_dark;
    return QColor((c.red() + 3 * d.red()) / 4, (c.green() + 3 * d.green()) / 4, (c.blue() + 3 * d.blue()) / 4);
}

void round_lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), style::panel_background);
    const double r = std::min(width(), height()) / 2.0 - 1.0;
    if (r < 2.0)
        return;
    const QPointF c(width() / 2.0, height() / 2.0);

    // Metal ring.
    p.setPen(Qt::NoPen);
    p.setBrush(style::bezel.darker(150));
    p.drawEllipse(c, r, r);

    // Glass: the body colour fills most of it, a highlight sits towards the upper left.
    const double glass = r * 0.82;
    const QColor body = m_on ? m_colour : off_colour();
    QRadialGradient g(c, glass, c - QPointF(glass * 0.45, glass * 0.45));
    g.setColorAt(0.0, m_on ? body.lighter(170) : body.lighter(130));
    g.setColorAt(0.35, body);
    g.setColorAt(1.0, body.darker(m_on ? 130 : 150));
    p.setBrush(g);
    p.drawEllipse(c, glass, glass);
}

} // namespace kestra::ui
