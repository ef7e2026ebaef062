/*
 * Draws the trend chart of one system from merged log files, written as SVG when the output name
 * ends in .svg and as PNG otherwise. scope_of chooses the system and works out the range both as
 * wall-clock times and as instants. run_plot then sets up a sensor_panel's chart, feeds it thinned
 * linear records converted through a sensor_channel, and collects comments and markers. Chart and
 * marks are painted into a memory buffer that is only then written through checked_output. Exit
 * code 2 means a bad --system choice; 1 means a read, draw or write failure, or no usable log.
 */
#include "xlg_plot.h"
#include "checked_output.h"
#include "log_systems.h"
#include "logging/log_merge.h"
#include "logging/wall_clock_zone.h"
#include "station/panel_refresh.h"
#include "ui/main/sensor_panel.h"
#include "channel/column_reduction.h"
#include "ui/widgets/trend_chart.h"
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QWidget>
#include <cmath>

namespace kestra::xlg {

namespace {

constexpr double ms_per_day = 86400000.0;

// The count is taken as seconds: 1,700,000,000 becomes 1,700,000,000,000 ms.
int64_t epoch_ms(utc_time t) { return int64_t(t.time_since_epoch().count()) * 1000; }

// The speed scale of a file comes from its own OVERSPEED: two files of one system may differ.
std::optional<int32_t> overspeed_of(const log_header_info& h)
{
    // A missing OVERSPEED, or one that is not an integer, gives no value, so the channel is later
    // marked as having no parameters loaded.
    const std::optional<QString> text = h.parameter(QStringLiteral("OVERSPEED"));
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

struct note_mark {
    utc_time at;
    // Tells a marker line from a comment; it chooses the mark's colour.
    bool marker;
};

// What the files say about the system and the range to draw.
struct plot_scope {
    QString location;
    // Wall-clock bounds with the end exclusive: a daily file starts at its midnight and ends at
    // the next one.
    log_time start{};
    log_time end{};
    // The same range as instants: a day a clock was put back lasts 25 hours, one put forward 23.
    utc_time first{};
    utc_time last{};
};

// code is set to 2 only for a bad --system; an empty result with code left at 0 means no file of
// the chosen system could be read.
std::optional<plot_scope> scope_of(const QStringList& files, const arguments& args, QTextStream& err, int& code)
{
    const std::vector<log_system> systems = log_systems(files);
    // Several systems without --system is a usage error; with a single system, --system 0 simply
    // picks it.
    if (systems.size() > 1 && args.system == 0) {
        err << "kestra-xlg: plot draws one system; the files hold " << log_systems_text(systems)
            << ": --system N picks one\n";
        code = 2;
        return std::nullopt;
    }
    if (args.system > int(systems.size())) {
        err << "kestra-xlg: --system " << args.system << ": the files hold " << log_systems_text(systems) << '\n';
        code = 2;
        return std::nullopt;
    }
    std::optional<plot_scope> scope;
    if (systems.empty())
        return scope;
    // --system N counts from 1: N=2 picks systems[1], and 0 falls to systems[0] through std::max.
    const QString location = systems[size_t(std::max(args.system, 1) - 1)].location;
    for (const QString& path : files) {
        log_reader probe(path);
        if (!probe.ok() || probe.header().location() != location)
            continue; // the merge reports what cannot be read
        const log_header_info& h = probe.header();
        const log_time start = h.period_start();
        const log_time end = start + (h.log_hour ? std::chrono::seconds{std::chrono::hours{1}} : std::chrono::days{1});
        if (!scope)
            scope = plot_scope{location, start, end};
        // The range grows to cover every readable file of the system, each file contributing its
        // hour or its day.
        scope->start = std::min(scope->start, start);
        scope->end = std::max(scope->end, end);
    }
    if (!scope)
        return scope;
    if (args.from)
        scope->start = *args.from;
    // --to is inclusive, so the end moves one second past it: --to 14:00:00 gives an end of
    // 14:00:01.
    if (args.to)
        scope->end = *args.to + std::chrono::seconds{1};
    // Taking the earliest instant of the start and the latest of --to covers both passes of a
    // repeated hour; without --to, the end's earliest instant serves as an exclusive bound.
    scope->first = wall_clock_zone(scope->start).earliest(scope->start);
    scope->last = args.to ? wall_clock_zone(*args.to).latest(*args.to) + std::chrono::seconds{1}
                          : wall_clock_zone(scope->end).earliest(scope->end);
    return scope;
}

// Comments and markers as marks below the time axis, with a faint line up through the plot.
void paint_marks(QPainter& p, const QRect& plot, const std::vector<note_mark>& marks, double span_days,
                 int64_t newest_ms)
{
    // Milliseconds per pixel column: a span of 1 day over 1200 columns gives 72,000 ms each.
    const double column_ms = span_days * ms_per_day / plot.width();
    // Columns are counted back from the newest sample, which sits at the plot's right edge, and
    // marks outside the plot's width are skipped.
    const int64_t right = column_of(newest_ms, column_ms);
    const int64_t left = right - plot.width() + 1;
    // Saved and restored so that the antialiasing and pens set for the marks do not leak into
    // later painting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const note_mark& m : marks) {
        const int64_t column = column_of(epoch_ms(m.at), column_ms);
        if (column < left || column > right)
            continue;
        const int x = plot.left() + int(column - left);
        const QColor colour = m.marker ? QColor(0, 200, 255) : QColor(255, 200, 0);
        QColor faint = colour;
        faint.setAlpha(70);
        // The dotted line is drawn at alpha 70 of 255 so it stays faint over the traces, while the
        // triangle beneath the axis gets the full colour.
        p.setPen(QPen(faint, 1, Qt::DotLine));
        p.drawLine(x, plot.top(), x, plot.bottom());
        QPainterPath tri;
        // A triangle 8 pixels wide whose tip touches the underside of the plot and whose base lies
        // 8 pixels lower.
        tri.moveTo(x, plot.bottom() + 1);
        tri.lineTo(x - 4, plot.bottom() + 8);
        tri.lineTo(x + 4, plot.bottom() + 8);
        tri.closeSubpath();
        p.fillPath(tri, colour);
    }
    p.restore();
}

void paint(QPainter& p, ui::trend_chart& chart, const QSize& size, const std::vector<note_mark>& marks,
           double span_days, int64_t newest_ms)
{
    // The marks are painted after the chart so they lie over it, aligned to the chart's own plot
    // area.
    chart.render_chart(p, QRect(QPoint(0, 0), size));
    paint_marks(p, chart.plot_area(), marks, span_days, newest_ms);
}

} // namespace

int run_plot(int& argc, char** argv, const arguments& args, const QStringList& files, QTextStream& err)
{
    // With no display and no platform chosen, Qt is pointed at its offscreen platform, which must
    // be set before the application is constructed so plotting works without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int code = 0;
    const std::optional<plot_scope> scope = scope_of(files, args, err, code);
    if (!scope) {
        if (code == 0)
            err << "kestra-xlg: none of the files is a measurement log\n";
        err.flush();
        // With no scope and no usage error the code is still at least 1.
        return std::max(code, 1);
    }
    // span_days counts instants, so a range across a clock put back lasts 25/24 days; wall_days
    // counts the wall clock and drives the thinning.
    const double span_days = std::chrono::duration<double, std::ratio<86400>>(scope->last - scope->first).count();
    // The chart keeps a day at the fastest rate; a longer range takes every n-th record.
    const double wall_days = std::chrono::duration<double, std::ratio<86400>>(scope->end - scope->start).count();
    // One day keeps every record, 1.5 days every 2nd, 3 days every 3rd; the 1e-9 keeps exactly 2.0
    // days from rounding up to 3.
    const int64_t keep_every = std::max<int64_t>(1, int64_t(std::ceil(wall_days - 1e-9)));

    QWidget host;
    // The window is never shown: the panel only supplies a chart configured for the channel's
    // traces.
    sensor_panel panel(0, &host);
    sensor_channel ch;
    ch.location = scope->location;
    panel.set_up_configured(ch, true, true, true, true);
    ui::trend_chart& chart = *panel.chart();
    // A single whole day starting at midnight is titled by its date alone; any other range by its
    // start and end to the minute, joined by an en dash.
    const QString period = wall_days <= 1.0 + 1e-9 && to_qdatetime(scope->start).time() == QTime(0, 0)
        ? to_qdatetime(scope->start).date().toString(Qt::ISODate)
        : to_qdatetime(scope->start).toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" \u2013 ")
            + to_qdatetime(scope->end).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    chart.set_title(scope->location + QStringLiteral("  ") + period);
    // Labels as fine as the ticks a span gets, so no two read the same.
    chart.set_time_label_format(wall_days > 1.0 + 1e-9 ? QStringLiteral("d/m hh:nn")
                                : span_days > 1.0 / 24 ? QStringLiteral("hh:nn")
                                                       : QStringLiteral("hh:nn:ss"));
    chart.set_time_span_days(span_days);
    chart.resize(args.size);

    std::vector<note_mark> marks;
    log_merge merge(files, [&](const log_read_problem& p) {
        err << p.message() << '\n';
        if (!p.note)
            code = 1;
    });
    merge.limit_periods(scope->start, scope->end);
    log_merge::item item;
    int64_t records = 0;
    while (merge.next(item)) {
        const log_line& line = *item.line;
        const utc_time at = instant_of(line);
        // Lines from another system's files, or outside the end-exclusive instant range, are left
        // out even though the merge reads them.
        if (at < scope->first || at >= scope->last || item.source->header().location() != scope->location)
            continue;
        if (line.kind == log_line_kind::comment || line.kind == log_line_kind::marker) {
            // Comments and markers are kept whatever the thinning, and they never reach the
            // chart's samples.
            marks.push_back({at, line.kind == log_line_kind::marker});
            continue;
        }
        // records counts every in-range linear record, the ones thinned out included, and the
        // first of each keep_every of them is drawn.
        if (line.kind != log_line_kind::linear || records++ % keep_every != 0)
            continue;
        // OVERSPEED is read from each record's own file header, so records from two files with
        // different settings each get their own speed scale.
        const std::optional<int32_t> overspeed = overspeed_of(item.source->header());
        ch.OVERSPEED = overspeed.value_or(0);
        ch.params_loaded = overspeed.has_value();
        int32_t* targets[] = {&ch.tsignal, &ch.speed, &ch.tvoltage, &ch.teff_dc, &ch.teff_ac};
        for (int i = 0; i < log_linear_values; ++i)
            *targets[i] = i < line.value_count ? line.values[size_t(i)] : 0;
        const chart_sample sample = make_chart_sample(ch);
        trend_history::values v;
        for (size_t t = 0; t < v.size(); ++t)
            v[t] = sample.values[t] ? *sample.values[t] : std::nan("");
        // A record of an older station without the later values leaves their traces empty.
        const int missing_from[] = {0, 1, 3, 4, 5};
        for (int i = line.value_count; i < log_linear_values; ++i)
            v[size_t(missing_from[i])] = std::nan("");
        // Each record that has a speed legend renames the speed trace, so the last such record
        // drawn sets the name.
        if (sample.speed_legend)
            chart.set_trace_name(1, *sample.speed_legend);
        chart.append_sample(epoch_ms(at), v);
    }
    // The right edge of the chart is its newest sample: an empty one at the end of the range.
    const int64_t newest_ms = epoch_ms(scope->last);
    trend_history::values none;
    none.fill(std::nan(""));
    chart.append_sample(newest_ms, none);

    // Drawn into memory first: the image writers do not check the close of their file.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    bool written = false;
    // Only a name ending in .svg, in any case, gives SVG; every other name, "-" included, gives
    // PNG.
    if (args.output.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&drawn);
        svg.setSize(args.size);
        svg.setViewBox(QRect(QPoint(0, 0), args.size));
        svg.setTitle(chart.title());
        QPainter p;
        // written stays false if the painter cannot begin on the generator or does not end
        // cleanly.
        written = p.begin(&svg);
        if (written) {
            paint(p, chart, args.size, marks, span_days, newest_ms);
            written = p.end();
        }
    } else {
        // Format_RGB32 has no alpha channel; the black fill shows wherever the chart paints
        // nothing.
        QImage image(args.size, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        paint(p, chart, args.size, marks, span_days, newest_ms);
        p.end();
        written = image.save(&drawn, "PNG");
    }
    checked_output file;
    // A failed drawing writes no file at all; otherwise the buffer is written whole and the close
    // decides whether the run succeeds.
    if (!written) {
        err << args.output << ": the chart could not be drawn\n";
        code = 1;
    } else if (!file.open(args.output, err)) {
        code = 1;
    } else {
        file.device().write(drawn.data());
        if (!file.close(err))
            code = 1;
    }
    // The summary goes to err even when drawing or writing failed.
    err << "kestra-xlg: " << records << " records, " << marks.size() << " comments and markers of "
        << scope->location << " drawn\n";
    err.flush();
    return code;
}

} // namespace kestra::xlg
