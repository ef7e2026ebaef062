#include "platform/com_port_map.h"

namespace kestra {

QString com_device_path(const QList<com_key_entry>& com_keys, int port_number)
{
    for (const com_key_entry& k : com_keys)
        if (k.port_number == port_number && !k.device.isEmpty())
            return k.device;
    return QStringLiteral("/dev/ttyS") + QString::number(port_number - 1);
}

} // namespace kestra
