#pragma once
#include "platform/com_port_map.h"

namespace kestra {

class ini_store;

// The COM<n> keys of the settings file that name a device, in file order.
QList<com_key_entry> configured_com_devices(const ini_store& ini);

} // namespace kestra
