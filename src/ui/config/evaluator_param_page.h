#pragma once
#include "channel/sensor_channel.h"
#include <QMap>
#include <QWidget>
#include <array>

class QGroupBox;
class QLineEdit;

namespace kestra::ui {

// One sensor tab of Setup: the parameter set its Evaluator reported, read-only, with the
// firing order and angles.
class evaluator_param_page final : public QWidget {
    Q_OBJECT
public:
    explicit evaluator_param_page(int slot, QWidget* parent = nullptr);

    // The frame takes the location as its caption; the fields show the record's parameters.
    void show_parameters(const sensor_channel& ch);

private:
    QGroupBox* frame_ = nullptr;
    QMap<QString, QLineEdit*> fields_; // by label
    std::array<QLineEdit*, max_cylinders> firing_order_fields_{};
    std::array<QLineEdit*, max_cylinders> firing_angle_fields_{};
};

} // namespace kestra::ui
