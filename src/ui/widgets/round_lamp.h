#pragma once
#include <QWidget>

namespace kestra::ui {

// A round signal lamp (`LED_Alarm`, `LED_prealarm`, `LED_Rdy`): lit in its colour when on, a dark
// glass of the same hue when off.
class round_lamp : public QWidget {
    Q_OBJECT
public:
    explicit round_lamp(const QString& object_name = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

    void set_on(bool on);
    bool is_on() const { return m_on; }
    void set_colour(const QColor& colour);
    QColor colour() const { return m_colour; }

    // The colour the glass shows when off.
    QColor off_colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    QColor m_colour{Qt::red};
};

} // namespace kestra::ui
