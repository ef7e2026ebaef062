#include "platform/com_port_map.h"
#include "config/ini_store.h"
#include <QRegularExpression>

namespace kestra {

QString com_device_path(const ini_store& ini, int port_number)
{
    const QString configured = ini.read_setting(QStringLiteral("COM") + QString::number(port_number));
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS") + QString::number(port_number - 1);
}

QList<com_key_entry> configured_com_devices(const ini_store& ini)
{
    static const QRegularExpression com_key(QStringLiteral("^com([0-9]{1,4})$"), QRegularExpression::CaseInsensitiveOption);
    QList<com_key_entry> out;
    for (const QString& key : ini.keys()) {
        const auto m = com_key.match(key);
        if (!m.hasMatch())
            continue;
        const QString device = ini.read_setting(key);
        if (!device.isEmpty())
            out.append({m.captured(1).toInt(), device});
    }
    return out;
}

} // namespace kestra
