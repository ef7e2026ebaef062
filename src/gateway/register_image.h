#pragma once
#include "channel/sensor_channel.h"
#include "gateway/modbus_frames.h"
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestra {

// The kinds of data a sensor system's registers are sent in.
enum data_kind : int16_t {
    kind_linear = 1,      // s+1, tsignal, speed, tvoltage, teff_dc, teff_ac
    kind_cyl_speed = 3,   // s+1, NUMZYL, 24 cyl_speed, 24 cyl_speed_dev rounded
    kind_cyl_thermo = 4,  // s+1, NUMZYL, 24 cyl_thermo, 24 cyl_thermo_dev rounded
    kind_status = 8,      // s+1, status_word1, status_word2
    kind_link = 9,        // s+1, data valid, heartbeat, age in s, engineer call (after the six blocks)
};

// Every sensor system owns this many holding registers from REGBase + 110 * index.
inline constexpr int registers_per_sensor = 110;
// The link state of the six systems follows their blocks, so no register of the older map moves:
// system s owns link_registers_per_sensor registers from REGBase + link_block_offset + 5 * s.
inline constexpr int link_block_offset = registers_per_sensor * channel_count;
inline constexpr int link_registers_per_sensor = 5;
inline constexpr int image_registers = link_block_offset + link_registers_per_sensor * channel_count;

// The highest REGBase under which the whole image of all six systems stays in the register space.
inline constexpr int32_t max_register_base = max_register_address + 1 - image_registers;

// The ready lamp bit of status_word1: a lost Evaluator is not known to be ready.
inline constexpr int32_t status_ready_bit = 0x0020;
// A system whose Evaluator has not been heard since the start reports this age.
inline constexpr int32_t age_unknown = 65535;

// A base from a hand-edited settings file can be anything; only 0..max_register_base addresses
// every block.
bool register_base_fits(int32_t reg_base);

// What the station knows about a system's link when it sends a part. While the data are not
// valid (link lost, channel stopped, nothing heard within the watchdog time) the measured values
// go out as 0 and the ready bit as cleared, so a reader that ignores the flag sees neither stale
// figures nor an engine that seems ready.
struct link_view {
    bool data_valid = true;
    uint16_t heartbeat = 0;     // the transmission cycles completed, modulo 65536
    int32_t age_s = 0;          // seconds since the Evaluator was last heard
    bool engineer_call = false; // station-wide, the same in every system's link part
};

// One part of a block: where it goes, its register values, and the texts the register viewer
// shows for them (a deviation unrounded there, rounded on the wire).
struct register_part {
    int32_t start = 0;
    std::vector<int32_t> values;
    QStringList texts;
};

// The part of kind for sensor system sensor_index (0-based); nothing for an unknown kind, a
// system outside 0..5 or a base that does not fit.
std::optional<register_part> build_register_part(const sensor_channel& ch, int sensor_index, int kind, int32_t reg_base,
                                                 const link_view& link = {});

} // namespace kestra
