#pragma once
#include "platform/com_port_map.h"
#include <QHash>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

namespace kestra {

// One serial device the system reports.
struct present_serial_device {
    QString name;        // e.g. /dev/ttyS0, /dev/ttyUSB0
    QString description; // e.g. "FT232R USB UART"; may be empty
    QString by_id;       // its /dev/serial/by-id/ link, empty when it has none
};

// What the system reports as serial devices.
struct port_enumeration {
    bool ok = true;
    QString error_text; // why the enumeration failed
    QList<present_serial_device> devices;
};

// Device (resolved) → its link in `directory` (/dev/serial/by-id); the first link by name when
// there are several.
QHash<QString, QString> by_id_links(const QString& directory);

// The system's list: QSerialPortInfo for names and descriptions, /dev/serial/by-id for the links.
port_enumeration enumerate_system_ports();

// Port numbers of the machine. A reported device takes the number of a COM<n> key naming it (by
// its name, its by-id link or any path that resolves to it), else /dev/ttyS<k> takes k+1 unless a
// COM key holds that number for another device (then the next number nobody holds), else it
// takes the next number above the built-in ttyS ports that neither a COM key nor another
// port holds, given in the order of by-id links (the name for a device without one), so the
// number is the same whatever order the system reports the devices in and after a replug onto
// another ttyUSB number. Then every COM<n> key whose device exists and was not reported
// (pseudo-terminals are not), also when the system's list could not be read. Ascending,
// duplicates kept. Traces the device path and "COM" + number of each port, and the failure of
// the enumeration.
QVector<discovered_port> build_serial_port_list(const port_enumeration& system_ports, const QList<com_key_entry>& com_keys,
                                                const std::function<QString(const QString&)>& canonical_path);

// The station's list: system enumeration plus the COM<n> keys of its settings.
QVector<discovered_port> list_serial_ports(const QList<com_key_entry>& com_keys);

} // namespace kestra
