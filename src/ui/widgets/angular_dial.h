#pragma once
#include "ui/widgets/scale_gauge.h"
#include <QPixmap>

namespace kestra::ui {

// The round speed dial of a panel (`drehzahl`): a 270-degree scale with colour bands, major and
// minor ticks, two limit markers on the rim and a needle.
class angular_dial : public scale_gauge {
    Q_OBJECT
public:
    explicit angular_dial(const QString& object_name = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {150, 150}; }

    // Screen angle in degrees (counter-clockwise from 3 o'clock) of a scale fraction 0..1.
    static double angle_of(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything but the needle: redrawn only when the scale, the size or the screen changes.
    void paint_face(QPainter& p, QPointF c, double r) const;

    QPixmap m_face;
    quint64 m_face_key_revision = ~quint64{0};
};

} // namespace kestra::ui
