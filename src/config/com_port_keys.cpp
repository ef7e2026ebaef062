/*
 * Reads COM<n> keys into port-number and device pairs, and writes keys that tie discovered ports
 * to their device paths. Matching is case-insensitive, and keys with empty values are skipped.
 */
#include "config/com_port_keys.h"
#include "config/ini_store.h"
#include <QRegularExpression>

namespace kestra {

QList<com_key_entry> configured_com_devices(const ini_store& ini)
{
    // Only "com" followed by one to four digits matches. "COM12" gives 12, while "COM12345" and
    // "COM1x" are skipped.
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

void pin_chosen_ports(settings_writes& write, const QVector<discovered_port>& discovered, const QVector<int16_t>& chosen)
{
    // A port is written only when it has an unpinned_path and its number is among the chosen
    // ports.
    for (const discovered_port& p : discovered)
        if (!p.unpinned_path.isEmpty() && chosen.contains(p.number))
            write(QStringLiteral("COM") + QString::number(p.number), p.unpinned_path);
}

} // namespace kestra
