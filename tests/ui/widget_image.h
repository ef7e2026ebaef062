/*
 * Pixel-test helpers: a widget is rendered into an RGB32 image of a chosen size, and colours are
 * compared channel by channel within a tolerance or checked for darkness.
 */
#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace kestra::ui::test {

// The widget painted as the screen would show it.
inline QImage render_widget(QWidget& widget, QSize size)
{
    widget.resize(size);
    QImage image(size, QImage::Format_RGB32);
    // Black first, so whatever the widget leaves unpainted reads as dark.
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

inline bool near_colour(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline bool is_dark(const QColor& c)
{
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

} // namespace kestra::ui::test
