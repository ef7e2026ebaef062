#pragma once
#include <QList>
#include <QString>
#include <QVector>
#include <cstdint>

namespace kestra {

// A COM<n> device key of the settings file: port number n opens this device.
struct com_key_entry {
    int port_number;
    QString device;
};

// A port found at start-up, under the number the station shows and stores for it.
struct discovered_port {
    int16_t number = 0;
    QString device;      // the system's name (/dev/ttyUSB0), or the device of a COM key
    QString description; // what the system says it is ("FT232R USB UART"); may be empty
    // Set when discovery alone gave the number (no COM key names the device and it is no built-in
    // ttyS under its own number): the path that opens it, its /dev/serial/by-id/ link when it has one so that a replug
    // onto another ttyUSB number finds it again. A COM<n> key naming this path pins the number.
    QString unpinned_path;
};

// Linux has no COM names. Port number n opens the device of the first entry for n (COM3=/dev/ttyUSB0,
// or a pseudo-terminal of the Evaluator simulator) when there is one, else the path of a
// discovered port that holds n without a key, else /dev/ttyS<n-1>.
// com_keys come from the settings file, in file order; the platform only maps them.
QString com_device_path(const QList<com_key_entry>& com_keys, int port_number,
                        const QVector<discovered_port>& discovered = {});

} // namespace kestra
