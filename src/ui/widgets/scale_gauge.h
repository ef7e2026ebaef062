#pragma once
#include "ui/widgets/gauge_scale.h"

#include <QWidget>

namespace kestra::ui {

// What the linear gauge and the angular dial have in common: the scale numbers, the pointer
// colour and a caption. Every setter repaints; the faces differ only in how they paint.
class scale_gauge : public QWidget {
    Q_OBJECT
public:
    void set_value(double value);
    double value() const { return m_scale.value(); }

    bool set_scale_maximum(double maximum);
    double scale_maximum() const { return m_scale.maximum(); }
    bool set_scale_minimum(double minimum);
    double scale_minimum() const { return m_scale.minimum(); }
    bool set_major_ticks(int count);
    int major_ticks() const { return m_scale.major_ticks(); }
    void set_minor_ticks(int per_major);
    int minor_ticks() const { return m_scale.minor_ticks(); }

    void set_sections(std::vector<scale_section> sections);
    const std::vector<scale_section>& sections() const { return m_scale.sections(); }
    bool set_section_colour(int index, const QColor& colour);
    bool set_section_end(int index, double end);

    bool set_limit_marker(int index, double value);
    void clear_limit_marker(int index);
    std::optional<double> limit_marker(int index) const { return m_scale.limit_marker(index); }

    void set_pointer_colour(const QColor& colour);
    QColor pointer_colour() const { return m_pointer_colour; }

    // A short caption on the face ("RPM", "%").
    void set_caption(const QString& caption);
    QString caption() const { return m_caption; }

    const gauge_scale& scale() const { return m_scale; }

protected:
    scale_gauge(const QString& object_name, QWidget* parent);
    // A colour as the gauge paints it: itself, or a dim gray while the gauge is disabled (the
    // panel of an unused slot), so nothing on it looks like a live reading.
    QColor shown(const QColor& colour) const;
    void changeEvent(QEvent* event) override;
    // Counts every change of what does not move with the value (scale, bands, markers,
    // caption), so a gauge can keep its face in a pixmap and repaint only the pointer.
    quint64 face_revision() const { return m_face_revision; }

private:
    void changed() { update(); }
    void face_changed()
    {
        ++m_face_revision;
        update();
    }

    quint64 m_face_revision = 0;

    gauge_scale m_scale;
    QColor m_pointer_colour{Qt::red};
    QString m_caption;
};

} // namespace kestra::ui
