#pragma once
#include "ui/widgets/display_reading.h"

#include <QPixmap>
#include <QWidget>

namespace kestra::ui {

// A digital read-out with its unit (`digi_Thermo` "%", `t_mv` "mV"): the number right-aligned in
// the display colour, the unit after it in a smaller grey type.
class numeric_display : public reading_display<QWidget> {
    Q_OBJECT
public:
    explicit numeric_display(const QString& object_name = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {110, 34}; }

    void set_unit(const QString& unit);
    QString unit() const { return m_unit; }

    QString shown_text() const { return reading().text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void reading_changed() override { update(); }

private:
    QString m_unit;
    // The still part (ground, bezel, unit) as last painted, and what it was painted for.
    QPixmap m_ground;
    QString m_ground_unit;
    bool m_ground_active = true;
};

} // namespace kestra::ui
