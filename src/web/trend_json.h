#pragma once
#include "channel/trend_history.h"
#include <QJsonObject>
#include <array>
#include <cstdint>

namespace kestra {

// The names of the six trend traces in every answer and message of the view.
inline constexpr std::array<const char*, trend_history::trace_count> trend_trace_keys{"tsig", "speed", "talm", "tmv", "teff_dc", "teff_ac"};

// The last span_s seconds before now_ms of a trend history, reduced to width columns of min and
// max per trace (the columns the chart itself draws): {"system","span","width","column_ms",
// "t":[column starts],"traces":{"tsig":{"min":[..],"max":[..]},..}}, null where a column has no
// value. A null history gives the columns with every value null. It runs on the event loop: the
// history's block summaries keep a day's reduction to a few milliseconds (bench_web_answers).
QJsonObject trend_json(const trend_history* history, int system, std::int64_t now_ms, int span_s, int width);

} // namespace kestra
