/*
 * Resolves a port number to a device path: the first COM key with a non-empty device, then a
 * discovered unpinned path, then a ttyS fallback.
 */
#include "platform/com_port_map.h"

namespace kestra {

QString com_device_path(const QList<com_key_entry>& com_keys, int port_number, const QVector<discovered_port>& discovered)
{
    for (const com_key_entry& k : com_keys)
        if (k.port_number == port_number && !k.device.isEmpty())
            return k.device;
    for (const discovered_port& p : discovered)
        if (p.number == port_number && !p.unpinned_path.isEmpty())
            return p.unpinned_path;
    // Port numbers count from 1 and ttyS devices from 0: port 3 opens /dev/ttyS2.
    return QStringLiteral("/dev/ttyS") + QString::number(port_number - 1);
}

} // namespace kestra
