#pragma once
#include "platform/com_port_map.h"
#include <QString>
#include <QVector>
#include <cstdint>

class QComboBox;

namespace kestra::ui {

// "COM3 — FT232R USB UART, /dev/ttyUSB0": the number the station stores, then what it is.
QString port_caption(const discovered_port& port);

// One entry per discovered port, in list order, each carrying its number; selects the first
// entry of `selected`, or none when that number was not found.
void fill_port_box(QComboBox* box, const QVector<discovered_port>& ports, int16_t selected);

// The number of entry `index` of a box filled by fill_port_box.
int16_t port_number_at(const QComboBox* box, int index);

} // namespace kestra::ui
