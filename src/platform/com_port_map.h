#pragma once
#include <QList>
#include <QString>

namespace kestra {

class ini_store;

// Linux has no COM names. Port number n opens the device named by the settings key "COM<n>"
// (COM3=/dev/ttyUSB0, or a pseudo-terminal of the Evaluator simulator) when present, else
// /dev/ttyS<n-1>.
QString com_device_path(const ini_store& ini, int port_number);

struct com_key_entry {
    int port_number;
    QString device;
};

// The COM<n> keys of the settings file, in file order.
QList<com_key_entry> configured_com_devices(const ini_store& ini);

} // namespace kestra
