/*
 * Reduces one trace of a time-ordered trend_history to at most one span per pixel column. Each
 * span holds the value range and last value of consecutive valid samples in its column, and
 * whether it joins the previous span. A NaN sample closes the open span and breaks the line; so
 * does a time gap over gap_break_ms.
 */
#include "ui/widgets/column_reduction.h"

#include <algorithm>
#include <cmath>

namespace kestra::ui {

std::int64_t column_of(std::int64_t time_ms, double column_ms)
{
    // floor, not truncation, so negative times fall in the column below. Example: -1 ms with 10 ms
    // columns is column -1, not 0.
    return static_cast<std::int64_t>(std::floor(static_cast<double>(time_ms) / column_ms));
}

std::vector<column_span> reduce_columns(const trend_history& history, int trace, double column_ms,
                                        std::int64_t first_column, std::int64_t last_column,
                                        std::int64_t gap_break_ms)
{
    std::vector<column_span> spans;
    // Returns an empty vector for an empty history, a non-positive column width, a reversed range
    // or a trace index out of range.
    if (history.empty() || column_ms <= 0.0 || last_column < first_column || trace < 0
        || trace >= trend_history::trace_count)
        return spans;

    const auto from_ms = static_cast<std::int64_t>(std::floor(static_cast<double>(first_column) * column_ms));
    std::size_t i = history.lower_bound(from_ms);
    // Starts one sample earlier, so the line entering the left edge can join from a sample left of
    // first_column; that sample becomes its own span.
    if (i > 0)
        --i;

    bool have = false;      // a span is open
    bool connected = false; // the previous valid sample may join the next one
    std::int64_t previous_time = 0;
    column_span span;
    for (; i < history.size(); ++i) {
        const std::int64_t t = history.time_at(i);
        const std::int64_t col = column_of(t, column_ms);
        // Samples are in time order, so the first one past the last column ends the scan.
        if (col > last_column)
            break;
        const double v = history.value_at(i, trace);
        if (std::isnan(v)) {
            if (have)
                spans.push_back(span);
            have = false;
            connected = false;
            continue;
        }
        // Another valid sample in the open span's column only widens its range and moves its last
        // value.
        if (have && col == span.column) {
            span.last = v;
            span.low = std::min(span.low, v);
            span.high = std::max(span.high, v);
        } else {
            if (have)
                spans.push_back(span);
            // Joins only if the sample just before was valid and no more than gap_break_ms
            // earlier; a NaN in between always breaks.
            const bool joins = connected && t - previous_time <= gap_break_ms;
            span = column_span{col, v, v, v, v, joins};
            have = true;
        }
        connected = true;
        previous_time = t;
    }
    if (have)
        spans.push_back(span);
    return spans;
}

} // namespace kestra::ui
