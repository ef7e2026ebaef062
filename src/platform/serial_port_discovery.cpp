#include "platform/serial_port_discovery.h"
#include "platform/trace.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestra {

port_enumeration enumerate_system_ports()
{
    port_enumeration e;
    // QSerialPortInfo reads the tty class of sysfs; without it there is no list to trust.
    const QDir tty_class(QStringLiteral("/sys/class/tty"));
    if (!tty_class.exists() || !tty_class.isReadable()) {
        e.ok = false;
        e.error_text = QStringLiteral("/sys/class/tty: ") + QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT));
        return e;
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        e.device_paths << info.systemLocation();
    return e;
}

QVector<int16_t> build_serial_port_list(const port_enumeration& system_ports, const QList<com_key_entry>& com_keys,
                                        const std::function<QString(const QString&)>& canonical_path)
{
    QVector<int16_t> list;
    if (!system_ports.ok) {
        trace_line(QStringLiteral("get_serial_port: Cannot Access to Registry"));
        trace_line(system_ports.error_text);
        return list;
    }
    static const QRegularExpression tty_s(QStringLiteral("^/dev/ttyS([0-9]+)$"));
    const auto add = [&list](const QString& device, int number) {
        trace_line(device);
        trace_line(QStringLiteral("COM") + QString::number(number));
        list.append(static_cast<int16_t>(number));
    };

    QStringList reported;
    for (const QString& device : system_ports.device_paths) {
        const QString canonical = canonical_path(device);
        reported << canonical;
        int number = 0;
        for (const auto& k : com_keys)
            if (!number && canonical_path(k.device) == canonical)
                number = k.port_number;
        if (!number) {
            const auto m = tty_s.match(device);
            if (m.hasMatch())
                number = m.captured(1).toInt() + 1;
        }
        if (number > 0 && number <= INT16_MAX)
            add(device, number);
    }
    for (const auto& k : com_keys) {
        const QString canonical = canonical_path(k.device);
        if (!canonical.isEmpty() && !reported.contains(canonical))
            add(k.device, k.port_number);
    }
    std::stable_sort(list.begin(), list.end());
    return list;
}

QVector<int16_t> list_serial_ports(const QList<com_key_entry>& com_keys)
{
    // canonicalFilePath is empty for a device that does not exist, so such COM<n> keys drop out.
    return build_serial_port_list(enumerate_system_ports(), com_keys,
                                  [](const QString& p) { return QFileInfo(p).canonicalFilePath(); });
}

} // namespace kestra
