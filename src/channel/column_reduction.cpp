#include "channel/column_reduction.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kestra {

std::int64_t column_of(std::int64_t time_ms, double column_ms)
{
    return static_cast<std::int64_t>(std::floor(static_cast<double>(time_ms) / column_ms));
}

namespace {

// The earliest time whose column lies beyond `column`.
std::int64_t column_end_time(std::int64_t column, double column_ms)
{
    auto t = static_cast<std::int64_t>(std::ceil(static_cast<double>(column + 1) * column_ms));
    // The product and the division that makes columns may round differently: column_of decides.
    while (column_of(t - 1, column_ms) > column)
        --t;
    while (column_of(t, column_ms) <= column)
        ++t;
    return t;
}

// The first index after `from` whose time is at or after `end_ms`, searched outwards from a guess:
// with a steady refresh the guess is right, and the search touches a couple of samples instead of
// the dozen cache lines of a binary search over the day.
std::size_t index_from(const trend_history& history, std::size_t from, std::int64_t end_ms, std::size_t guess)
{
    const std::size_t n = history.size();
    auto reached = [&](std::size_t i) { return i >= n || history.time_at(i) >= end_ms; };
    guess = std::clamp(guess, from + 1, n);
    std::size_t lo = from; // not reached
    std::size_t hi = n;    // reached
    std::size_t step = 1;
    if (reached(guess)) {
        hi = guess;
        while (hi - lo > step && reached(hi - step)) {
            hi -= step;
            step *= 2;
        }
        lo = std::max(lo, hi > step ? hi - step : 0);
    } else {
        lo = guess;
        while (lo + step < n && !reached(lo + step)) {
            lo += step;
            step *= 2;
        }
        hi = std::min(n, lo + step);
    }
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (reached(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The line through one trace, fed sample by sample or a block at a time. The last value of a
// span and the time of the last valid sample are read only when needed, so the blocks inside a
// column touch no sample at all.
class span_builder {
public:
    span_builder(const trend_history& history, int trace, std::vector<column_span>& spans, std::int64_t gap_break_ms)
        : m_history(history), m_trace(trace), m_spans(spans), m_gap_break_ms(gap_break_ms)
    {
    }

    void gap()
    {
        close();
        m_connected = false;
    }

    // Sample i, holding the value v.
    void value(std::int64_t column, std::size_t i, double v)
    {
        if (m_have && column == m_span.column) {
            m_span.low = std::min(m_span.low, v);
            m_span.high = std::max(m_span.high, v);
        } else {
            close();
            const bool joins = m_connected && m_history.time_at(i) - m_history.time_at(m_last) <= m_gap_break_ms;
            m_span = column_span{column, v, v, v, v, joins};
            m_have = true;
        }
        m_connected = true;
        m_last = i;
    }

    // Samples first..last of one column without a gap among them, lowest and highest given: the
    // first one as a sample, the rest only widen its span (within a column a pause breaks nothing).
    void run(std::int64_t column, std::size_t first, std::size_t last, double low, double high)
    {
        if (!m_have || column != m_span.column)
            value(column, first, m_history.value_at(first, m_trace));
        m_span.low = std::min(m_span.low, low);
        m_span.high = std::max(m_span.high, high);
        m_last = last;
    }

    void close()
    {
        if (!m_have)
            return;
        m_span.last = m_history.value_at(m_last, m_trace);
        m_spans.push_back(m_span);
        m_have = false;
    }

private:
    const trend_history& m_history;
    int m_trace;
    std::vector<column_span>& m_spans;
    std::int64_t m_gap_break_ms;
    bool m_have = false;      // a span is open
    bool m_connected = false; // the last valid sample may join the next one
    std::size_t m_last = 0;   // the last valid sample
    column_span m_span;
};

// The longest summary block that starts at sample i, ends by `end` and holds, for each trace in
// `traces`, only values or only gaps; none when single samples must do.
struct found_block {
    const trend_pyramid::block* block = nullptr;
    std::size_t length = 0;
};

found_block widest_block(const trend_history& history, std::size_t i, std::size_t end, unsigned traces)
{
    const trend_pyramid& pyramid = history.pyramid();
    const std::uint64_t start = history.absolute_index(i);
    int level = pyramid.levels() - 1;
    if (start != 0)
        level = std::min(level, static_cast<int>(std::countr_zero(start)) - trend_pyramid::base_shift);
    for (; level >= 0; --level) {
        const std::uint64_t length = trend_pyramid::block_samples(level);
        if (i + length > end)
            continue;
        const trend_pyramid::block* b = pyramid.find(level, start);
        if (!b)
            continue;
        if (((b->all_gaps | b->all_values) & traces) == traces)
            return {b, static_cast<std::size_t>(length)};
    }
    return {};
}

// The lines of several traces through the samples of one column, fed together, so a block's
// summary is looked up once for all of them.
struct trace_lines {
    std::vector<span_builder> lines;
    std::vector<int> traces;
    unsigned mask = 0;

    void reduce(const trend_history& history, std::int64_t col, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end;) {
            const found_block found = widest_block(history, i, end, mask);
            if (!found.block) {
                for (std::size_t t = 0; t < lines.size(); ++t) {
                    const double v = history.value_at(i, traces[t]);
                    if (std::isnan(v))
                        lines[t].gap();
                    else
                        lines[t].value(col, i, v);
                }
                ++i;
                continue;
            }
            const std::size_t last = i + found.length - 1;
            for (std::size_t t = 0; t < lines.size(); ++t) {
                const int k = traces[t];
                if (found.block->all_gaps & (1u << k)) {
                    lines[t].gap();
                } else {
                    const auto slot = static_cast<std::size_t>(k);
                    lines[t].run(col, i, last, trend_history::decode(found.block->low[slot]),
                                 trend_history::decode(found.block->high[slot]));
                }
            }
            i += found.length;
        }
    }
};

} // namespace

trace_spans reduce_trace_columns(const trend_history& history, unsigned traces, double column_ms,
                                 std::int64_t first_column, std::int64_t last_column, std::int64_t gap_break_ms)
{
    trace_spans spans;
    traces &= (1u << trend_history::trace_count) - 1;
    if (history.empty() || column_ms <= 0.0 || last_column < first_column || traces == 0)
        return spans;

    const auto from_ms = static_cast<std::int64_t>(std::floor(static_cast<double>(first_column) * column_ms));
    std::size_t begin = history.lower_bound(from_ms);
    if (begin > 0)
        --begin;

    trace_lines walk;
    walk.mask = traces;
    walk.lines.reserve(trend_history::trace_count);
    for (int k = 0; k < trend_history::trace_count; ++k)
        if (traces & (1u << k)) {
            walk.lines.emplace_back(history, k, spans[static_cast<std::size_t>(k)], gap_break_ms);
            walk.traces.push_back(k);
        }

    const std::size_t n = history.size();
    // Samples per millisecond over the stretch, for guessing where a column ends.
    const std::int64_t stretch_ms = history.time_at(n - 1) - history.time_at(begin);
    const double per_ms = stretch_ms > 0 ? static_cast<double>(n - 1 - begin) / static_cast<double>(stretch_ms) : 0.0;
    for (std::size_t i = begin; i < n;) {
        const std::int64_t col = column_of(history.time_at(i), column_ms);
        if (col > last_column)
            break;
        // The column's samples are found once and walked once for every trace.
        const std::int64_t end_ms = column_end_time(col, column_ms);
        const auto ahead = static_cast<std::size_t>(std::llround(static_cast<double>(end_ms - history.time_at(i)) * per_ms));
        const std::size_t end = index_from(history, i, end_ms, i + ahead);
        walk.reduce(history, col, i, end);
        i = end;
    }
    for (span_builder& line : walk.lines)
        line.close();
    return spans;
}

std::vector<column_span> reduce_columns(const trend_history& history, int trace, double column_ms,
                                        std::int64_t first_column, std::int64_t last_column,
                                        std::int64_t gap_break_ms)
{
    if (trace < 0 || trace >= trend_history::trace_count)
        return {};
    return std::move(reduce_trace_columns(history, 1u << trace, column_ms, first_column, last_column,
                                          gap_break_ms)[static_cast<std::size_t>(trace)]);
}

} // namespace kestra
