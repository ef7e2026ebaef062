#pragma once
#include "channel/trend_history.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kestra {

// What one trace does inside one pixel column of the chart: where it enters, its lowest and
// highest value and where it leaves. Drawing the low..high stroke per column keeps every spike
// visible however many samples share the column.
struct column_span {
    std::int64_t column = 0; // absolute column: floor(time / column_ms)
    double first = 0.0;
    double last = 0.0;
    double low = 0.0;
    double high = 0.0;
    bool joins_previous = false; // the line comes in from the span before (no gap between)
};

// The absolute column of a time; absolute columns stay put while the chart scrolls, so columns
// painted once remain valid.
std::int64_t column_of(std::int64_t time_ms, double column_ms);

// The spans of one trace over columns first_column..last_column, preceded by the span of the last
// sample before them (so the line can enter the range from the left). A gap value or a pause of
// more than gap_break_ms between two samples breaks the line.
std::vector<column_span> reduce_columns(const trend_history& history, int trace, double column_ms,
                                        std::int64_t first_column, std::int64_t last_column,
                                        std::int64_t gap_break_ms);

// The same for the traces whose bits are set in `traces` (bit k for trace k) at once, which finds
// each column's samples only once; the other traces get no spans.
using trace_spans = std::array<std::vector<column_span>, trend_history::trace_count>;
trace_spans reduce_trace_columns(const trend_history& history, unsigned traces, double column_ms,
                                 std::int64_t first_column, std::int64_t last_column, std::int64_t gap_break_ms);

} // namespace kestra
