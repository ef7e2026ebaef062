#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <QStringList>

namespace kestra {

// Caption of a bar: number first, then the bank ("1A", "2B"); a plain number on an in-line
// engine (CYLCONF 4) and for entries below 100. Exactly 100 and 200 name no cylinder and give
// an empty caption.
QString bar_caption(int32_t firing_entry, int32_t cylconf);

// The captions of the bars of the channel's engine, at most 24, in the order chosen by
// speedbar_mode (0: cylinder order, else firing order).
QStringList bar_captions(const sensor_channel& ch, int16_t speedbar_mode);

// Caption of a firing position in the polar detail display: "1A", "1B", or "Cyl 7" for a
// cylinder of an in-line engine; empty for an entry that names no cylinder.
QString detail_caption(int32_t firing_entry);

// "2 stroke engine" (ENGINETYPE 2), "4 stroke engine" (ENGINETYPE 4), else empty.
QString stroke_description(int32_t enginetype);

// "6 cylinder in line" (CYLCONF 4), "8 cylinder V - type" (CYLCONF 2), else empty.
QString cylinder_description(const sensor_channel& ch);

} // namespace kestra
