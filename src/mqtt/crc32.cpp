/*
 * Computes a table-driven CRC-32: a 256-entry table built at compile time, a right-shifting
 * byte-at-a-time update, an all-ones start and a final inversion.
 */
#include "mqtt/crc32.h"
#include <array>

namespace kestra {

namespace {

constexpr std::array<uint32_t, 256> make_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> table = make_table();

} // namespace

uint32_t crc32_of(QByteArrayView bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    // The entry is picked by the register's low byte XOR the input byte.
    for (const char b : bytes)
        c = table[(c ^ static_cast<uint8_t>(b)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace kestra
