#pragma once
#include "ui/diagrams/detail_picture.h"
#include <QWidget>

namespace kestra {

// The drawing surface of the polar detail display: paints the scene's picture scaled to the
// surface, so a resize redraws everything at the new size.
class detail_surface : public QWidget {
    Q_OBJECT
public:
    // The picture needs this many scale units across and down; the unit follows the surface.
    static constexpr double min_units_wide = 350;
    static constexpr double min_units_high = 180;
    static constexpr int background_bgr = 0xA0A0A0;

    explicit detail_surface(const detail_scene& scene, QWidget* parent = nullptr);

    // Pixels per scale unit at the current size.
    double unit() const;
    detail_size size_in_units() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const detail_scene& scene_;
};

} // namespace kestra
