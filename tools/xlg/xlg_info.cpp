/*
 * Prints a summary of each log file: its location, period, version, the Evaluator parameters of
 * its header, its firing order, a count of each of five line kinds, the times of its first and
 * last lines, and how many lines were torn or passed over. Each file is read once from start to
 * end through its own log_reader. A file that cannot be opened is reported to err and skipped, and
 * a blank line separates one summary from the next. The exit code is 1 if any file failed to open
 * or had lines passed over, otherwise 0.
 */
#include "xlg_info.h"
#include "logging/log_reader.h"
#include "logging/wall_clock_zone.h"
#include <QSet>
#include <array>

namespace kestra::xlg {

namespace {

// The chart presentation elements of the PARAMETER block; the rest are the Evaluator's.
bool is_chart_element(const QString& tag)
{
    // Built once, on the first call; QSet matching is case-sensitive, so a tag counts as a chart
    // element only in this exact upper-case spelling.
    static const QSet<QString> chart = {
        QStringLiteral("AXISGRIDCOLOR"),   QStringLiteral("LEGENDFONTCOLOR"),     QStringLiteral("XAXISLABELFONTCOLOR"),
        QStringLiteral("YAXISLABELFONTCOLOR"), QStringLiteral("TITLEFONTCOLOR"), QStringLiteral("XAXISTICKCOLOR"),
        QStringLiteral("XAXISDATETIMEFORMAT"), QStringLiteral("BACKGROUNDCOLOR"), QStringLiteral("GRIDBACKGROUNDCOLOR"),
        QStringLiteral("GRIDLINESTYLE"),   QStringLiteral("XAXISMIN"),            QStringLiteral("XAXISSPAN"),
        QStringLiteral("XAXISTICKS"),      QStringLiteral("YAXISMIN"),            QStringLiteral("YAXISSPAN"),
        QStringLiteral("YAXISTICKS"),      QStringLiteral("FIRINGORDER"),         QStringLiteral("FIRINGANGLE")};
    return chart.contains(tag);
}

// The kinds counted, in the order the lines row lists them; marker is last, so it is the one
// printed without a trailing comma.
constexpr std::array kinds = {log_line_kind::linear, log_line_kind::thermo_curve, log_line_kind::angular_curve,
                              log_line_kind::comment, log_line_kind::marker};

} // namespace

int run_info(const QStringList& files, const QString& standard_input_copy, QTextStream& out, QTextStream& err)
{
    int code = 0;
    bool first_file = true;
    for (const QString& path : files) {
        log_reader reader(path);
        if (!reader.ok()) {
            err << reader.error().message() << '\n';
            code = 1;
            continue;
        }
        // Indexed by the kind's enum value rather than its place in kinds, both here and where the
        // row is printed.
        std::array<int64_t, kinds.size()> counts{};
        std::optional<QString> first;
        std::optional<QString> last;
        // Only the newest line's time and offset are kept in the loop, so the last time is
        // formatted once after it rather than for every line.
        std::optional<std::pair<log_time, std::chrono::seconds>> last_at;
        while (const log_line* line = reader.next()) {
            ++counts[size_t(line->kind)];
            if (!first)
                first = iso_text(line->at, line->utc_offset);
            last_at = {line->at, line->utc_offset};
        }
        if (last_at)
            last = iso_text(last_at->first, last_at->second);
        const log_header_info& h = reader.header();
        if (!first_file)
            out << '\n';
        first_file = false;
        // When nothing came from standard input the copy's name is empty, and then no path is
        // shown as "-".
        out << (!standard_input_copy.isEmpty() && path == standard_input_copy ? QStringLiteral("-") : path) << '\n';
        out << "  location:  " << h.location() << '\n';
        out << "  period:    " << h.period_text() << (h.log_hour ? " (hourly)" : " (daily)") << '\n';
        out << "  version:   " << h.version << '\n';
        if (!reader.header_cut().isEmpty())
            out << "  header:    " << reader.header_cut() << '\n';
        // Parameters in the order h.parameters yields them; with none left after the chart
        // elements, the row ends after its label.
        QStringList parameters;
        for (const auto& [tag, value] : h.parameters)
            if (!is_chart_element(tag))
                parameters << tag + QLatin1Char('=') + value;
        out << "  Evaluator: " << parameters.join(QLatin1Char(' ')) << '\n';
        if (!h.firing_order.isEmpty()) {
            out << "  firing:    order " << h.firing_order.join(QLatin1Char(' ')) << ", angles";
            for (const int32_t a : h.firing_angle)
                out << ' ' << a;
            out << '\n';
        }
        out << "  lines:    ";
        for (const log_line_kind kind : kinds)
            out << ' ' << log_line_kind_name(kind) << ' ' << counts[size_t(kind)]
                << (kind == log_line_kind::marker ? "" : ",");
        out << '\n';
        // A file with no lines prints "-" for both times.
        out << "  first:     " << first.value_or(QStringLiteral("-")) << '\n';
        out << "  last:      " << last.value_or(QStringLiteral("-")) << '\n';
        if (reader.torn_count() > 0)
            out << "  torn:      " << reader.torn_count() << " line(s) a crash cut short\n";
        // Lines passed over set the exit code to 1 although the summary is still printed; torn
        // lines only get a count and leave the code as it is.
        if (reader.skipped_count() > 0) {
            out << "  passed over: " << reader.skipped_count() << " line(s)\n";
            for (const log_read_problem& p : reader.skipped())
                err << p.message() << '\n';
            code = 1;
        }
    }
    out.flush();
    err.flush();
    return code;
}

} // namespace kestra::xlg
