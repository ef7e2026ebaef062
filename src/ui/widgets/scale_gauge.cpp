/*
 * Holds the gauge_scale and the look settings that the gauge faces share, and turns every change
 * into a repaint. Setters that touch the face go through face_changed, which also counts a face
 * revision. Value and pointer colour changes only repaint. Each scale setter returns gauge_scale's
 * accept flag, yet repaints and counts a revision even when the setting was refused.
 */
#include "ui/widgets/scale_gauge.h"

#include <QEvent>

#include "ui/widgets/instrument_style.h"

namespace kestra::ui {

scale_gauge::scale_gauge(const QString& object_name, QWidget* parent) : QWidget(parent)
{
    setObjectName(object_name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void scale_gauge::set_value(double value)
{
    // An unchanged value skips the repaint; a NaN never compares equal, so it repaints every time.
    if (value == m_scale.value())
        return;
    m_scale.set_value(value);
    changed();
}

bool scale_gauge::set_scale_maximum(double maximum)
{
    const bool ok = m_scale.set_maximum(maximum);
    face_changed();
    return ok;
}

bool scale_gauge::set_scale_minimum(double minimum)
{
    const bool ok = m_scale.set_minimum(minimum);
    face_changed();
    return ok;
}

bool scale_gauge::set_major_ticks(int count)
{
    const bool ok = m_scale.set_major_ticks(count);
    face_changed();
    return ok;
}

void scale_gauge::set_minor_ticks(int per_major)
{
    m_scale.set_minor_ticks(per_major);
    face_changed();
}

void scale_gauge::set_sections(std::vector<scale_section> sections)
{
    m_scale.set_sections(std::move(sections));
    face_changed();
}

bool scale_gauge::set_section_colour(int index, const QColor& colour)
{
    const bool ok = m_scale.set_section_colour(index, colour);
    face_changed();
    return ok;
}

bool scale_gauge::set_section_end(int index, double end)
{
    const bool ok = m_scale.set_section_end(index, end);
    face_changed();
    return ok;
}

bool scale_gauge::set_limit_marker(int index, double value)
{
    const bool ok = m_scale.set_limit_marker(index, value);
    face_changed();
    return ok;
}

void scale_gauge::clear_limit_marker(int index)
{
    m_scale.clear_limit_marker(index);
    face_changed();
}

void scale_gauge::set_pointer_colour(const QColor& colour)
{
    m_pointer_colour = colour;
    // The pointer is not part of the face, so this change counts no new face revision.
    changed();
}

void scale_gauge::set_caption(const QString& caption)
{
    m_caption = caption;
    face_changed();
}

QColor scale_gauge::shown(const QColor& colour) const
{
    if (isEnabled())
        return colour;
    // Disabled colours map lightness 0..255 onto grays 60..123 and keep their alpha, so white
    // becomes gray 123.
    const int level = 60 + colour.lightness() / 4;
    return QColor(level, level, level, colour.alpha());
}

void scale_gauge::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Enabling or disabling changes every colour on the face, so it counts as a face change.
    if (event->type() == QEvent::EnabledChange)
        face_changed();
}

} // namespace kestra::ui
