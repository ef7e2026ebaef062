#pragma once
#include <QColor>
#include <QString>

namespace kestra::ui {

// The state both digital displays share: a value with fixed decimals, its colour, and the
// inactive state of an unused panel slot, which shows the digits in a dim grey.
struct display_reading {
    double value = 0.0;
    int decimals = 0;
    QColor colour{Qt::green};
    bool active = true;

    QString text() const;
    QColor shown_colour() const;
};

// The setters of a digital display over any widget base (QLCDNumber for the segments, QWidget
// for the read-out with unit); the display only says how it shows a changed reading.
template <typename Base>
class reading_display : public Base {
public:
    using Base::Base;

    void set_value(double value)
    {
        m_reading.value = value;
        reading_changed();
    }
    double value() const { return m_reading.value; }
    void set_decimals(int decimals)
    {
        m_reading.decimals = decimals < 0 ? 0 : decimals;
        reading_changed();
    }
    int decimals() const { return m_reading.decimals; }
    void set_colour(const QColor& colour)
    {
        m_reading.colour = colour;
        reading_changed();
    }
    QColor colour() const { return m_reading.colour; }
    void set_active(bool active)
    {
        m_reading.active = active;
        reading_changed();
    }
    bool is_active() const { return m_reading.active; }

protected:
    virtual void reading_changed() = 0;
    const display_reading& reading() const { return m_reading; }

private:
    display_reading m_reading;
};

} // namespace kestra::ui
