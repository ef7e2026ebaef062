#pragma once
#include <QList>
#include <QString>

namespace kestra {

// A COM<n> device key of the settings file: port number n opens this device.
struct com_key_entry {
    int port_number;
    QString device;
};

// Linux has no COM names. Port number n opens the device of the first entry for n (COM3=/dev/ttyUSB0,
// or a pseudo-terminal of the Evaluator simulator) when there is one, else /dev/ttyS<n-1>.
// com_keys come from the settings file, in file order; the platform only maps them.
QString com_device_path(const QList<com_key_entry>& com_keys, int port_number);

} // namespace kestra
