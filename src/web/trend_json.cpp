/*
 * Reduces a trend history to the fixed columns of the chart and shapes the result as the JSON
 * described for trend_json.
 */
#include "web/trend_json.h"
#include "channel/column_reduction.h"
#include <QJsonArray>
#include <array>
#include <cmath>

namespace kestra {

namespace {

// A pause this long between two samples breaks the trend line: the channel stopped or the link fell silent.
constexpr std::int64_t trend_gap_break_ms = 10000;

// JSON has no NaN, so a NaN becomes null.
QJsonValue number_or_null(double v) { return std::isnan(v) ? QJsonValue() : QJsonValue(v); }

} // namespace

QJsonObject trend_json(const trend_history* history, int system, std::int64_t now_ms, int span_s, int width)
{
    // 3600 s over 720 columns gives 5000 ms per column; columns are numbered from time zero, so
    // each entry of times is a column index times column_ms, rounded.
    const double column_ms = double(span_s) * 1000.0 / width;
    const std::int64_t last = column_of(now_ms, column_ms);
    const std::int64_t first = last - width + 1;
    QJsonArray times;
    for (std::int64_t c = first; c <= last; ++c)
        times.append(static_cast<qint64>(std::llround(double(c) * column_ms)));
    const trace_spans spans =
        history ? reduce_trace_columns(*history, (1u << trend_history::trace_count) - 1, column_ms, first, last, trend_gap_break_ms) : trace_spans{};
    QJsonObject traces;
    for (size_t k = 0; k < spans.size(); ++k) {
        // Default-constructed QJsonValues are null, so a column that no span fills stays null.
        std::vector<QJsonValue> low(static_cast<size_t>(width));
        std::vector<QJsonValue> high(static_cast<size_t>(width));
        for (const column_span& s : spans[k]) {
            // Spans outside the window are skipped, which keeps the index below width.
            if (s.column < first || s.column > last)
                continue;
            const auto i = static_cast<size_t>(s.column - first);
            low[i] = number_or_null(s.low);
            high[i] = number_or_null(s.high);
        }
        QJsonArray low_array;
        QJsonArray high_array;
        for (size_t i = 0; i < low.size(); ++i) {
            low_array.append(low[i]);
            high_array.append(high[i]);
        }
        traces.insert(QLatin1String(trend_trace_keys[k]), QJsonObject{{QStringLiteral("min"), low_array}, {QStringLiteral("max"), high_array}});
    }
    return {{QStringLiteral("system"), system},
            {QStringLiteral("span"), span_s},
            {QStringLiteral("width"), width},
            {QStringLiteral("column_ms"), column_ms},
            {QStringLiteral("t"), times},
            {QStringLiteral("traces"), traces}};
}

} // namespace kestra
