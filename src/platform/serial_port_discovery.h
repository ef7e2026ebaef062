#pragma once
#include "platform/com_port_map.h"
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

namespace kestra {

// What the system reports as serial devices.
struct port_enumeration {
    bool ok = true;
    QString error_text;        // why the enumeration failed
    QStringList device_paths;  // e.g. /dev/ttyS0, /dev/ttyUSB0
};

port_enumeration enumerate_system_ports();

// Port numbers of the machine: each reported device that maps to a COM number (a COM<n> key
// naming it, else /dev/ttyS<k> as k+1), then every COM<n> key whose device exists and was not
// reported (pseudo-terminals are not). Ascending, duplicates kept. Traces the device path and
// "COM" + number of each port, or the failure of the enumeration.
QVector<int16_t> build_serial_port_list(const port_enumeration& system_ports, const QList<com_key_entry>& com_keys,
                                        const std::function<QString(const QString&)>& canonical_path);

// The station's list: system enumeration plus the COM<n> keys of its settings.
QVector<int16_t> list_serial_ports(const QList<com_key_entry>& com_keys);

} // namespace kestra
