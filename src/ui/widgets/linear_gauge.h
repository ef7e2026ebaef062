#pragma once
#include "ui/widgets/scale_gauge.h"

namespace kestra::ui {

// The upright thermosignal gauge of a panel (`Gauge_thermo`): a scale with colour bands, a bar
// in the pointer colour that rises to the value, and two limit markers beside the bar.
class linear_gauge : public scale_gauge {
    Q_OBJECT
public:
    explicit linear_gauge(const QString& object_name = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {64, 170}; }

    // The widget row of a scale value (the top of the bar at that value).
    double y_of(double value) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct geometry {
        QRectF tube;       // the bar's channel
        double label_right; // right edge of the tick numbers
        double band_left;   // colour band beside the ticks
        double band_width;
        double font_px;
    };
    geometry layout() const;
};

} // namespace kestra::ui
