#include "platform/serial_port_discovery.h"
#include "platform/trace.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestra {

namespace {

QString canonical_file_path(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Does the COM key name this device, by any of the paths it is known under?
bool key_names(const com_key_entry& key, const present_serial_device& device, const QString& canonical_device,
               const std::function<QString(const QString&)>& canonical_path)
{
    if (key.device == device.name || (!device.by_id.isEmpty() && key.device == device.by_id))
        return true;
    return !canonical_device.isEmpty() && canonical_path(key.device) == canonical_device;
}

QString identity(const present_serial_device& d) { return d.by_id.isEmpty() ? d.name : d.by_id; }

} // namespace

QHash<QString, QString> by_id_links(const QString& directory)
{
    QHash<QString, QString> links;
    const QDir dir(directory);
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = link.isSymLink() ? link.canonicalFilePath() : QString();
        if (!device.isEmpty() && !links.contains(device))
            links.insert(device, link.absoluteFilePath());
    }
    return links;
}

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
    const QHash<QString, QString> links = by_id_links(QStringLiteral("/dev/serial/by-id"));
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        e.devices.append({info.systemLocation(), info.description(), links.value(canonical_file_path(info.systemLocation()))});
    return e;
}

QVector<discovered_port> build_serial_port_list(const port_enumeration& system_ports, const QList<com_key_entry>& com_keys,
                                                const std::function<QString(const QString&)>& canonical_path)
{
    QVector<discovered_port> list;
    const auto valid = [](int n) { return n > 0 && n <= INT16_MAX; };
    QSet<int> taken;
    for (const com_key_entry& k : com_keys)
        taken.insert(k.port_number);
    QVector<bool> key_reported(com_keys.size(), false);

    if (!system_ports.ok) {
        trace_line(QStringLiteral("get_serial_port: Cannot Access to Registry"));
        trace_line(system_ports.error_text);
    } else {
        static const QRegularExpression tty_s(QStringLiteral("^/dev/ttyS([0-9]+)$"));
        int highest_built_in = 0;
        QVector<const present_serial_device*> unnumbered;
        // A built-in port whose own number a COM key holds for another device, with that number.
        QVector<std::pair<int, const present_serial_device*>> displaced;
        for (const present_serial_device& d : system_ports.devices) {
            const QString canonical = canonical_path(d.name);
            int number = 0;
            for (qsizetype i = 0; i < com_keys.size(); ++i) {
                if (!key_names(com_keys[i], d, canonical, canonical_path))
                    continue;
                key_reported[i] = true;
                if (!number)
                    number = com_keys[i].port_number;
            }
            if (!number) {
                const auto m = tty_s.match(d.name);
                if (m.hasMatch()) {
                    const int own = m.captured(1).toInt() + 1;
                    highest_built_in = std::max(highest_built_in, own);
                    // Under a key's number the built-in port would share its row, and opening
                    // that number would open the key's device, never this port.
                    if (taken.contains(own)) {
                        displaced.append({own, &d});
                        continue;
                    }
                    number = own;
                }
            }
            if (!number) {
                unnumbered.append(&d);
                continue;
            }
            if (valid(number)) {
                taken.insert(number);
                list.append({static_cast<int16_t>(number), d.name, d.description, QString()});
            }
        }

        // Only once every built-in port that keeps its own number holds it, so a moved port never
        // pushes another one off its number.
        std::stable_sort(displaced.begin(), displaced.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [own, d] : displaced) {
            int number = own;
            while (taken.contains(number))
                ++number;
            if (!valid(number))
                break;
            taken.insert(number);
            highest_built_in = std::max(highest_built_in, number);
            list.append({static_cast<int16_t>(number), d->name, d->description, d->name});
        }

        std::stable_sort(unnumbered.begin(), unnumbered.end(),
                         [](const present_serial_device* a, const present_serial_device* b) { return identity(*a) < identity(*b); });
        int next = highest_built_in + 1;
        for (const present_serial_device* d : unnumbered) {
            while (taken.contains(next))
                ++next;
            if (!valid(next))
                break;
            taken.insert(next);
            list.append({static_cast<int16_t>(next), d->name, d->description, identity(*d)});
        }
    }

    // A key's device opens by its path whatever the system reports, so it is offered even when
    // the system's list could not be read.
    for (qsizetype i = 0; i < com_keys.size(); ++i) {
        const com_key_entry& k = com_keys[i];
        if (!key_reported[i] && !canonical_path(k.device).isEmpty() && valid(k.port_number))
            list.append({static_cast<int16_t>(k.port_number), k.device, QString(), QString()});
    }
    for (const discovered_port& p : list) {
        trace_line(p.device);
        trace_line(QStringLiteral("COM") + QString::number(p.number));
    }
    std::stable_sort(list.begin(), list.end(), [](const discovered_port& a, const discovered_port& b) { return a.number < b.number; });
    return list;
}

QVector<discovered_port> list_serial_ports(const QList<com_key_entry>& com_keys)
{
    // canonicalFilePath is empty for a device that does not exist, so such COM<n> keys drop out.
    return build_serial_port_list(enumerate_system_ports(), com_keys, canonical_file_path);
}

} // namespace kestra
