/*
 * Turns discovered serial ports into combo box entries. Each entry stores its station port number
 * as int item data, and port_number_at reads it back as int16_t.
 */
#include "ui/config/port_choice.h"
#include <QComboBox>

namespace kestra::ui {

QString port_caption(const discovered_port& port)
{
    QStringList what;
    if (!port.description.isEmpty())
        what << port.description;
    what << port.device;
    // A port numbered 3 with no description and device "/dev/ttyS0" gives "COM3 — /dev/ttyS0".
    // With a description, the description comes before the device, separated by a comma.
    return QStringLiteral("COM") + QString::number(port.number) + QStringLiteral(" \u2014 ") + what.join(QStringLiteral(", "));
}

void fill_port_box(QComboBox* box, const QVector<discovered_port>& ports, int16_t selected)
{
    box->clear();
    int index = -1;
    for (const discovered_port& p : ports) {
        // The index < 0 test keeps the first match when two discovered ports share a number.
        if (p.number == selected && index < 0)
            index = box->count();
        box->addItem(port_caption(p), static_cast<int>(p.number));
    }
    // An index of -1 leaves the box with no selection.
    box->setCurrentIndex(index);
}

int16_t port_number_at(const QComboBox* box, int index) { return static_cast<int16_t>(box->itemData(index).toInt()); }

} // namespace kestra::ui
