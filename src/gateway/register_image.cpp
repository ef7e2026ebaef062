/*
 * Turns one sensor system's channel data into a register_part: a start address plus values and
 * viewer texts added in pairs. Each kind sits at a fixed offset in the system's block, the link
 * state in an area after all blocks, and measured values go out as 0 while the link view marks the
 * data invalid.
 */
#include "gateway/register_image.h"
#include "channel/rounding.h"
#include <algorithm>
#include <array>

namespace kestra {

namespace {

void add(register_part& part, int32_t value)
{
    // Values and texts grow together, so texts[i] always describes values[i].
    part.values.push_back(value);
    part.texts << QString::number(value);
}

void add_cylinders(register_part& part, const std::array<int32_t, max_cylinders>& values,
                   const std::array<double, max_cylinders>& deviations, bool valid)
{
    for (const int32_t v : values)
        add(part, valid ? v : 0);
    // Deviations go on the wire through round_to but keep up to 15 significant digits in the
    // viewer; an invalid one shows as "0".
    for (const double d : deviations) {
        part.values.push_back(valid ? round_to<int32_t>(d) : 0);
        part.texts << (valid ? QString::number(d, 'g', 15) : QStringLiteral("0"));
    }
}

} // namespace

bool register_base_fits(int32_t reg_base)
{
    return reg_base >= 0 && reg_base <= max_register_base;
}

std::optional<register_part> build_register_part(const sensor_channel& ch, int sensor_index, int kind, int32_t reg_base,
                                                 const link_view& link)
{
    if (!register_base_fits(reg_base) || !is_channel_index(sensor_index))
        return std::nullopt;
    register_part part;
    // Example: base 1000 and system index 2 give block 1220, so the status part starts at 1226.
    const int32_t block = reg_base + registers_per_sensor * sensor_index;
    const bool valid = link.data_valid;
    add(part, sensor_index + 1);
    switch (kind) {
    case kind_linear:
        part.start = block;
        for (const int32_t v : {ch.tsignal, ch.speed, ch.tvoltage, ch.teff_dc, ch.teff_ac})
            add(part, valid ? v : 0);
        break;
    case kind_status:
        part.start = block + 6;
        // The alarm and fault bits stay as last heard: a lost link must not look like a cleared alarm.
        add(part, valid ? ch.status_word1 : ch.status_word1 & ~status_ready_bit);
        add(part, ch.status_word2);
        break;
    case kind_cyl_speed:
        part.start = block + 10;
        add(part, ch.NUMZYL);
        add_cylinders(part, ch.cyl_speed, ch.cyl_speed_dev, valid);
        break;
    case kind_cyl_thermo:
        part.start = block + 60;
        add(part, ch.NUMZYL);
        add_cylinders(part, ch.cyl_thermo, ch.cyl_thermo_dev, valid);
        break;
    case kind_link:
        // The link area follows all six blocks: base 1000 and index 2 give 1000 + 660 + 10 = 1670.
        part.start = reg_base + link_block_offset + link_registers_per_sensor * sensor_index;
        add(part, valid ? 1 : 0);
        add(part, link.heartbeat);
        add(part, std::clamp<int32_t>(link.age_s, 0, age_unknown));
        add(part, link.engineer_call ? 1 : 0);
        break;
    default:
        return std::nullopt;
    }
    return part;
}

} // namespace kestra
