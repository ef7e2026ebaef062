#pragma once
#include "channel/sensor_channel.h"
#include "gateway/modbus_frames.h"
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestra {

// The four kinds of data a sensor system's block is sent in.
enum data_kind : int16_t {
    kind_linear = 1,      // s+1, tsignal, speed, tvoltage, teff_dc, teff_ac
    kind_cyl_speed = 3,   // s+1, NUMZYL, 24 cyl_speed, 24 cyl_speed_dev rounded
    kind_cyl_thermo = 4,  // s+1, NUMZYL, 24 cyl_thermo, 24 cyl_thermo_dev rounded
    kind_status = 8,      // s+1, status_word1, status_word2, engineer call
};

// Every sensor system owns this many holding registers from REGBase + 110 * index.
inline constexpr int registers_per_sensor = 110;

// The highest REGBase under which the blocks of all six systems stay in the register space.
inline constexpr int32_t max_register_base = max_register_address + 1 - registers_per_sensor * channel_count;

// A base from a hand-edited settings file can be anything; only 0..max_register_base addresses
// every block.
bool register_base_fits(int32_t reg_base);

// One part of a block: where it goes, its register values, and the texts the register viewer
// shows for them (a deviation unrounded there, rounded on the wire).
struct register_part {
    int32_t start = 0;
    std::vector<int32_t> values;
    QStringList texts;
};

// The part of kind for sensor system sensor_index (0-based); nothing for an unknown kind, a
// system outside 0..5 or a base that does not fit. The status part ends with the station's
// engineer call (1 while it stands), so a control system that reads the status sees it too.
std::optional<register_part> build_register_part(const sensor_channel& ch, int sensor_index, int kind, int32_t reg_base,
                                                 bool engineer_call = false);

} // namespace kestra
