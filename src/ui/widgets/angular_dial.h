#pragma once
#include "ui/widgets/scale_gauge.h"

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
};

} // namespace kestra::ui
