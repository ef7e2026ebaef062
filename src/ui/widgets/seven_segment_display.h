#pragma once
#include "ui/widgets/display_reading.h"

#include <QLCDNumber>

namespace kestra::ui {

// Seven-segment digits (`dig_drehzahl`, `dig_sens`, `dig_sens2`) on QLCDNumber: flat segments in
// the display colour on a black window. A value with more digits than fit shows "E" instead of
// silently dropping its leading digits.
class seven_segment_display : public reading_display<QLCDNumber> {
    Q_OBJECT
public:
    explicit seven_segment_display(const QString& object_name = {}, QWidget* parent = nullptr, int digits = 5);

    // The text the segments show.
    QString shown_text() const;

protected:
    void reading_changed() override;
};

} // namespace kestra::ui
