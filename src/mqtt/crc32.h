#pragma once
#include <QByteArrayView>
#include <cstdint>

namespace kestra {

// CRC-32 (IEEE 802.3), the check of a queued record: a record cut short or left with zeros by a
// crash must not be sent as a message.
uint32_t crc32_of(QByteArrayView bytes);

} // namespace kestra
