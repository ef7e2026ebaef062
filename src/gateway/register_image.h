#pragma once
#include "channel/sensor_channel.h"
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
    kind_status = 8,      // s+1, status_word1, status_word2
};

// Every sensor system owns this many holding registers from REGBase + 110 * index.
inline constexpr int registers_per_sensor = 110;

// One part of a block: where it goes, its register values, and the texts the register viewer
// shows for them (a deviation unrounded there, rounded on the wire).
struct register_part {
    int32_t start = 0;
    std::vector<int32_t> values;
    QStringList texts;
};

// The part of kind for sensor system sensor_index (0-based); nothing for an unknown kind.
std::optional<register_part> build_register_part(const sensor_channel& ch, int sensor_index, int kind, int32_t reg_base);

} // namespace kestra
