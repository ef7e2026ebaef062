#pragma once
#include "config/ini_store.h"
#include "platform/com_port_map.h"

namespace kestra {

class ini_store;

// The COM<n> keys of the settings file that name a device, in file order.
QList<com_key_entry> configured_com_devices(const ini_store& ini);

// Writes COM<n>=<path> for every chosen port number that discovery alone gave (no key names its
// device yet), so that the number stays with that device whatever is plugged in later; they are
// saved with the rest of write.
void pin_chosen_ports(settings_writes& write, const QVector<discovered_port>& discovered, const QVector<int16_t>& chosen);

} // namespace kestra
