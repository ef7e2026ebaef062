/*
 * Draws a scrolling trend chart of up to trace_count traces from a trend_history. Time maps to
 * columns of column_ms milliseconds each, and the rightmost column follows the newest sample, or
 * the newest one when hold began. paintEvent keeps two pixmaps. The still frame is rebuilt only
 * when m_frame_valid is cleared. bring_plot_up_to_date scrolls the plot pixmap left and repaints
 * it only from the first column new samples touched. render_chart paints the same chart directly
 * onto any painter with another palette, bypassing both caches.
 */
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/chart_title.h"

#include "ui/widgets/bgr_colour.h"
#include "channel/column_reduction.h"
#include "ui/widgets/instrument_style.h"
#include "ui/widgets/legend_grid.h"
#include "ui/widgets/time_label_format.h"
#include "ui/widgets/value_label_stride.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestra::ui {

namespace style = instrument_style;

namespace {
constexpr double ms_per_day = 86400000.0;
// Days from 1899-12-30 (where the chart's date-times count from) to 1970-01-01.
constexpr double epoch_offset_days = 25569.0;
constexpr int title_height = 18;
constexpr int legend_row = 14;
constexpr double font_px = 10.0;
// Marks "no dirty column"; any real column compares below it, so std::min in append_sample picks
// the real one.
constexpr std::int64_t no_column = std::numeric_limits<std::int64_t>::max();

// Time-axis steps to choose from: the smallest one whose labels do not overlap is used.
constexpr std::int64_t tick_steps_ms[] = {
    1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000, 600000, 900000, 1800000,
    3600000, 7200000, 10800000, 21600000, 43200000, 86400000};

// Divides rounding towards minus infinity: floor_div(-7, 5) is -2 where -7/5 gives -1, so negative
// times and offsets still land on step boundaries.
std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
} // namespace

trend_chart::trend_chart(const QString& object_name, QWidget* parent, std::size_t capacity)
    : QWidget(parent), m_history(capacity)
{
    setObjectName(object_name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void trend_chart::invalidate_plot()
{
    // Both caches are stale, because a setting can move the plot rectangle as well as change what
    // lies in it.
    m_plot_valid = false;
    m_frame_valid = false;
    update();
}

void trend_chart::clear()
{
    m_history.clear();
    // Hold belongs to the owner; a held chart freezes again at its next first sample.
    m_held_newest_ms.reset();
    invalidate_plot();
}

void trend_chart::set_title(const QString& title)
{
    m_title = title;
    m_frame_valid = false;
    update();
}

bool trend_chart::set_y_range(double minimum, double maximum)
{
    // A refused range leaves the old one and both caches untouched.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || maximum <= minimum)
        return false;
    m_y_min = minimum;
    m_y_max = maximum;
    invalidate_plot();
    return true;
}

void trend_chart::set_time_label_format(const QString& format)
{
    m_time_format = format;
    invalidate_plot();
}

void trend_chart::set_trace(int index, const QString& legend_name, const QColor& colour)
{
    if (index < 0 || index >= trace_count)
        return;
    m_traces[static_cast<std::size_t>(index)].name = legend_name;
    m_traces[static_cast<std::size_t>(index)].colour = colour;
    invalidate_plot();
}

void trend_chart::set_trace_name(int index, const QString& legend_name)
{
    // Setting the same name again returns early and costs no repaint.
    if (index < 0 || index >= trace_count || m_traces[static_cast<std::size_t>(index)].name == legend_name)
        return;
    m_traces[static_cast<std::size_t>(index)].name = legend_name;
    // The legend width may change with the name, and with it the plot area.
    invalidate_plot();
}

QString trend_chart::trace_name(int index) const
{
    return index >= 0 && index < trace_count ? m_traces[static_cast<std::size_t>(index)].name : QString();
}

QColor trend_chart::trace_colour(int index) const
{
    return index >= 0 && index < trace_count ? m_traces[static_cast<std::size_t>(index)].colour : QColor();
}

void trend_chart::set_trace_visible(int index, bool visible)
{
    if (index < 0 || index >= trace_count || m_traces[static_cast<std::size_t>(index)].visible == visible)
        return;
    m_traces[static_cast<std::size_t>(index)].visible = visible;
    invalidate_plot();
}

bool trend_chart::trace_visible(int index) const
{
    return index >= 0 && index < trace_count && m_traces[static_cast<std::size_t>(index)].visible;
}

QStringList trend_chart::legend_entries() const
{
    QStringList entries;
    // An inactive chart lists no entries, and hidden or unnamed traces never have one; with no
    // entries the layout gives the legend no width.
    if (!m_active)
        return entries;
    for (const trace_setup& t : m_traces)
        if (t.visible && !t.name.isEmpty())
            entries << t.name;
    return entries;
}

void trend_chart::set_active(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Activity changes the legend and the text colours as well as the traces, so both caches go.
    invalidate_plot();
}

void trend_chart::set_time_zone(const QTimeZone& zone)
{
    m_zone = zone;
    // Tick boundaries and labels are aligned in this zone, so a new zone moves them.
    invalidate_plot();
}

bool trend_chart::set_time_span_days(double days)
{
    // Zero, negative, non-finite spans and spans over 366 days are refused, and the old span
    // stays.
    if (!std::isfinite(days) || days <= 0.0 || days > 366.0)
        return false;
    m_span_days = days;
    invalidate_plot();
    return true;
}

void trend_chart::append_sample(std::int64_t time_ms, const trend_history::values& values)
{
    const bool had = !m_history.empty();
    // The line to the new sample starts at the previous sample's column, so the partial repaint
    // must begin there; for the first sample that column is the new sample's own.
    const std::int64_t previous = had ? m_history.time_at(m_history.size() - 1) : time_ms;
    m_history.append(time_ms, values);
    bool visible_change = !m_hold;
    // The first sample to arrive in a held chart that was empty fixes the held right edge.
    if (m_hold && !m_held_newest_ms) {
        m_held_newest_ms = m_history.time_at(m_history.size() - 1);
        visible_change = true;
    }
    // Dirty columns are tracked only once the plot has been painted at some column width; before
    // that the first paint is a full one.
    if (m_painted_column_ms > 0.0)
        m_dirty_from = std::min(m_dirty_from, column_of(previous, m_painted_column_ms));
    // A held chart shows a fixed stretch of time that a later sample lies after.
    if (visible_change)
        update(moving_part());
}

void trend_chart::shift_times(std::int64_t delta_ms)
{
    if (delta_ms == 0)
        return;
    // Stored times and the held edge move together, so a held chart keeps showing the same
    // samples.
    m_history.shift_times(delta_ms);
    if (m_held_newest_ms)
        *m_held_newest_ms += delta_ms;
    invalidate_plot();
}

QRect trend_chart::moving_part() const
{
    // Before the still part is painted for this size, everything is to be painted.
    if (!m_frame_valid)
        return rect();
    const QRect& plot = m_layout.plot;
    // The moving part is the plot plus the strip under it where the time labels move.
    const QRect time_axis(0, plot.bottom() + 1, width(), height() - plot.bottom() - 1);
    return plot.united(time_axis);
}

void trend_chart::set_hold(bool hold)
{
    if (hold == m_hold)
        return;
    m_hold = hold;
    m_held_newest_ms.reset();
    // Holding freezes the right edge at the newest sample; an empty chart freezes at the first
    // sample appended later.
    if (hold && !m_history.empty())
        m_held_newest_ms = m_history.time_at(m_history.size() - 1);
    invalidate_plot();
}

std::int64_t trend_chart::local_offset_ms(std::int64_t time_ms) const
{
    // The zone's offset at that instant, converted from seconds to milliseconds, so it follows the
    // zone's changes over the year.
    return static_cast<std::int64_t>(m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(time_ms, QTimeZone::utc())))
           * 1000;
}

// Derives every position from the given rectangle alone, so the same code lays out the widget and
// a print target.
trend_chart::chart_layout trend_chart::layout_for(const QRect& area) const
{
    chart_layout l;
    l.whole = area;
    const QFontMetrics fm(style::scale_font(font_px));
    int axis_w = 0;
    // The value axis is as wide as its widest label plus 10 px; for example, "100" on a 0..100
    // axis.
    for (int k = 0; k < m_y_ticks; ++k) {
        const double v = m_y_min + (m_y_max - m_y_min) * k / (m_y_ticks - 1);
        axis_w = std::max(axis_w, fm.horizontalAdvance(style::fixed_text(v, 0)));
    }
    axis_w += 10;
    const int time_h = fm.height() + 3;
    // The plot height is what is left after the title row, the time label row and 2 px, and is at
    // least 1.
    const int plot_h = std::max(1, area.height() - title_height - time_h - 2);
    // A short plot puts its legend in more columns rather than leaving entries out.
    const QStringList entries = legend_entries();
    int name_w = 0;
    for (const QString& name : entries)
        name_w = std::max(name_w, fm.horizontalAdvance(name));
    // Legend rows use the plot height plus 2 px at legend_row pixels each; 100 px gives (100+2)/14
    // = 7 rows.
    const legend_grid grid = legend_grid_for(static_cast<int>(entries.size()), plot_h + 2, legend_row);
    l.legend_rows = grid.rows;
    // Each legend column is the widest name plus 28 px, room for the 16-pixel swatch and the gaps
    // around it.
    l.legend_column_width = grid.columns > 0 ? name_w + 28 : 0;
    const int legend_w = grid.columns * l.legend_column_width;
    const int plot_w = std::max(1, area.width() - axis_w - legend_w - 10);
    l.plot = QRect(area.left() + axis_w, area.top() + title_height, plot_w, plot_h);
    l.legend = QRect(l.plot.right() + 8, l.plot.top(), legend_w, plot_h);
    l.value_label_stride = value_label_stride(plot_h, fm.height(), m_y_ticks);
    // One column is one plot pixel; a 1-day span over 864 px gives 100000 ms per column.
    l.column_ms = m_span_days * ms_per_day / plot_w;

    // The label width is measured on a sample time whose fields all take two digits, plus a 16 px
    // gap between labels.
    const int label_w = fm.horizontalAdvance(
                            format_time_label(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), m_time_format))
                        + 16;
    l.tick_step_ms = tick_steps_ms[std::size(tick_steps_ms) - 1];
    // The first step whose pixel width reaches the label width wins. At 100000 ms per column and
    // 80 px labels, 3600000 gives 36 px, 7200000 gives 72 and 10800000 gives 108, so that step is
    // chosen. If none reaches it, the largest step stays.
    for (const std::int64_t step : tick_steps_ms)
        if (static_cast<double>(step) / l.column_ms >= label_w) {
            l.tick_step_ms = step;
            break;
        }
    return l;
}

std::optional<std::int64_t> trend_chart::right_column(const chart_layout& l) const
{
    // A held chart ends at its held column while samples keep arriving; an empty live chart has no
    // right column.
    if (m_hold && m_held_newest_ms)
        return column_of(*m_held_newest_ms, l.column_ms);
    if (m_history.empty())
        return std::nullopt;
    return column_of(m_history.time_at(m_history.size() - 1), l.column_ms);
}

int trend_chart::y_pixel(const QRect& plot, double value) const
{
    // m_y_max maps to the top row and m_y_min to the bottom row; 0..100 on a 101-row plot puts 25
    // at 75 rows below the top.
    const double y = plot.top() + (m_y_max - value) / (m_y_max - m_y_min) * (plot.height() - 1);
    // Values far off the axis stay just outside the plot, where the clip hides them.
    return static_cast<int>(std::floor(std::clamp(y, plot.top() - 2.0, plot.bottom() + 2.0) + 0.5));
}

void trend_chart::paint_plot(QPainter& p, const chart_layout& l, std::optional<std::int64_t> newest,
                             std::int64_t first_column, std::int64_t last_column, const chart_palette& colours) const
{
    const QRect& plot = l.plot;
    // Columns count from time zero, so the window is the plot.width() columns ending at the newest
    // one, or at 0 with no sample.
    const std::int64_t right = newest.value_or(0);
    const std::int64_t left_column = right - plot.width() + 1;
    // Only the requested columns inside the window are filled and clipped, so a partial repaint
    // leaves the rest of the pixmap as it was.
    first_column = std::max(first_column, left_column);
    last_column = std::min(last_column, right);
    if (last_column < first_column)
        return;
    auto x_of = [&](std::int64_t column) { return plot.left() + static_cast<int>(column - left_column); };
    const QRect area(x_of(first_column), plot.top(), static_cast<int>(last_column - first_column + 1), plot.height());
    p.save();
    p.setClipRect(area);
    // Without antialiasing, every column stays exactly one pixel wide.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, colours.plot_ground);

    p.setPen(QPen(colours.grid, colours.line_width));
    for (int k = 0; k < m_y_ticks; ++k) {
        const int y = y_pixel(plot, m_y_min + (m_y_max - m_y_min) * k / (m_y_ticks - 1));
        p.drawLine(area.left(), y, area.right(), y);
    }
    if (newest) {
        // Vertical grid lines use the same local-time boundaries as the time labels, with the zone
        // offset taken at the right edge.
        const auto from_ms = static_cast<std::int64_t>(std::floor(first_column * l.column_ms));
        const auto to_ms = static_cast<std::int64_t>(std::ceil((last_column + 1) * l.column_ms));
        const std::int64_t offset = local_offset_ms(to_ms);
        // Ticks are aligned in local time: add the offset, floor to a whole step, then take the
        // offset off again.
        for (std::int64_t t = floor_div(from_ms + offset, l.tick_step_ms) * l.tick_step_ms - offset; t <= to_ms;
             t += l.tick_step_ms) {
            const int x = x_of(column_of(t, l.column_ms));
            p.drawLine(x, plot.top(), x, plot.bottom());
        }
    }

    if (m_active && newest) {
        // Bit k is set when trace k is shown.
        unsigned shown = 0;
        for (int k = 0; k < trace_count; ++k)
            if (m_traces[static_cast<std::size_t>(k)].visible)
                shown |= 1u << k;
        // reduce_trace_columns gives each shown trace its spans for the columns in range. Each
        // span carries the low and high values for a vertical stroke, and the first and last
        // values for joining it to the neighbouring span.
        const trace_spans spans = reduce_trace_columns(m_history, shown, l.column_ms, first_column, last_column, m_gap_break_ms);
        // One batch of lines per trace; the first trace ends up on top of the others and the
        // alarm line on top of all.
        std::array<int, trace_count> order{};
        int n = 0;
        for (int k = trace_count - 1; k >= 0; --k)
            if (k != alarm_line_trace)
                order[static_cast<std::size_t>(n++)] = k;
        // The alarm trace takes the last slot, so it is drawn after, and over, every other trace.
        order[static_cast<std::size_t>(n)] = alarm_line_trace;
        QVarLengthArray<QLine, 1024> lines;
        for (const int k : order) {
            if (!(shown & (1u << k)))
                continue;
            lines.clear();
            QPoint previous;
            for (const column_span& s : spans[static_cast<std::size_t>(k)]) {
                const int x = x_of(s.column);
                // A span marked as not joining starts a new piece of line, with no segment from
                // the previous span.
                if (s.joins_previous)
                    lines.append(QLine(previous, QPoint(x, y_pixel(plot, s.first))));
                lines.append(QLine(x, y_pixel(plot, s.low), x, y_pixel(plot, s.high)));
                previous = QPoint(x, y_pixel(plot, s.last));
            }
            p.setPen(QPen(colours.trace(m_traces[static_cast<std::size_t>(k)].colour), colours.line_width));
            p.drawLines(lines.constData(), static_cast<int>(lines.size()));
        }
    }
    p.restore();
}

QList<trend_chart::placed_text> trend_chart::value_labels_for(const chart_layout& l) const
{
    const QFontMetrics fm(style::scale_font(font_px));
    QList<placed_text> labels;
    // Labels skip ticks by the stride so that they do not overlap on a short plot.
    for (int k = 0; k < m_y_ticks; k += l.value_label_stride) {
        const double v = m_y_min + (m_y_max - m_y_min) * k / (m_y_ticks - 1);
        const int y = y_pixel(l.plot, v);
        // A label box runs from the chart's left edge to 4 px short of the plot, with its text
        // right-aligned.
        labels.append({style::fixed_text(v, 0),
                       QRect(l.whole.left(), y - fm.height() / 2, l.plot.left() - l.whole.left() - 4, fm.height())});
    }
    return labels;
}

QList<trend_chart::placed_text> trend_chart::legend_labels_for(const chart_layout& l) const
{
    QList<placed_text> labels;
    if (!m_active || l.legend_rows <= 0)
        return labels;
    for (int k = 0; k < trace_count; ++k) {
        const trace_setup& t = m_traces[static_cast<std::size_t>(k)];
        if (!t.visible || t.name.isEmpty())
            continue;
        const auto i = static_cast<int>(labels.size());
        // Entries fill down a column first; with 3 rows, the fourth entry opens column 1 at row 0.
        const int column = i / l.legend_rows;
        const int row = i % l.legend_rows;
        labels.append({t.name, QRect(l.legend.left() + column * l.legend_column_width, l.legend.top() + 2 + row * legend_row,
                                     l.legend_column_width, legend_row),
                       k});
    }
    return labels;
}

// These use a fresh layout for the current size, not the cached one, so they also answer before
// the first paint.
QList<trend_chart::placed_text> trend_chart::value_labels() const { return value_labels_for(layout_for(rect())); }

QList<trend_chart::placed_text> trend_chart::legend_labels() const { return legend_labels_for(layout_for(rect())); }

void trend_chart::paint_frame(QPainter& p, const chart_layout& l, const chart_palette& colours) const
{
    paint_still_frame(p, l, colours);
    // No label cache is passed, so a printed frame lays out its labels afresh.
    paint_time_axis(p, l, colours, nullptr);
}

void trend_chart::paint_still_frame(QPainter& p, const chart_layout& l, const chart_palette& colours) const
{
    p.fillRect(l.whole, colours.ground);
    const QFont font = style::scale_font(font_px);
    const QFontMetrics fm(font);
    const QColor text = m_active ? colours.text : colours.dim_text;

    const QFont title_font = style::scale_font(font_px + 1, true);
    p.setFont(title_font);
    p.setPen(text);
    p.drawText(QRect(l.plot.left(), l.whole.top(), l.plot.width(), title_height), Qt::AlignCenter,
               chart_title_text(m_title, QFontMetrics(title_font), l.plot.width()));

    p.setFont(font);
    for (const placed_text& label : value_labels_for(l))
        p.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);

    for (const placed_text& label : legend_labels_for(l)) {
        const QRect& r = label.rect;
        p.fillRect(QRect(r.left(), r.top() + legend_row / 2 - 2, 16, 4), colours.trace(trace_colour(label.trace)));
        p.setPen(text);
        p.drawText(r.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label.text);
    }

    p.setPen(QPen(colours.frame, colours.line_width));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn around the plot area, widened by one pixel on the left and top.
    p.drawRect(l.plot.adjusted(-1, -1, 0, 0));
}

void trend_chart::paint_time_axis(QPainter& p, const chart_layout& l, const chart_palette& colours,
                                  time_label_cache* cache) const
{
    const auto right = right_column(l);
    // Without a right column there are no times to label.
    if (!right)
        return;
    const QFont font = style::scale_font(font_px);
    const QFontMetrics fm(font);
    const QColor text = m_active ? colours.text : colours.dim_text;
    p.setFont(font);
    const std::int64_t left_column = *right - l.plot.width() + 1;
    const auto from_ms = static_cast<std::int64_t>(std::floor(left_column * l.column_ms));
    const auto to_ms = static_cast<std::int64_t>(std::ceil((*right + 1) * l.column_ms));
    const std::int64_t offset = local_offset_ms(to_ms);
    time_label_cache used;
    for (std::int64_t t = floor_div(from_ms + offset, l.tick_step_ms) * l.tick_step_ms - offset; t <= to_ms;
         t += l.tick_step_ms) {
        const std::int64_t column = column_of(t, l.column_ms);
        // Ticks left of the window or right of its newest column are skipped.
        if (column < left_column || column > *right)
            continue;
        const int x = l.plot.left() + static_cast<int>(column - left_column);
        // A live chart moves the same few labels a column per refresh: laid out once, each is
        // only drawn again; a printed page lays out its own.
        QString label;
        const time_label* laid_out = nullptr;
        int w = 0;
        if (cache) {
            // Cached labels are matched by their exact time. The cache is then replaced by the
            // labels used in this paint, so labels that scrolled off are dropped.
            auto found = std::find_if(cache->begin(), cache->end(), [t](const time_label& e) { return e.time_ms == t; });
            if (found == cache->end()) {
                label = format_time_label(QDateTime::fromMSecsSinceEpoch(t, m_zone), m_time_format);
                QStaticText st(label);
                st.setTextFormat(Qt::PlainText);
                st.prepare(QTransform(), font);
                // The text is prepared once with its font; later paints only draw the QStaticText.
                used.push_back({t, st, fm.horizontalAdvance(label)});
            } else {
                used.push_back(*found);
            }
            // laid_out points into used and is read before the next push_back, which may move the
            // entries.
            laid_out = &used.back();
            w = laid_out->width;
        } else {
            label = format_time_label(QDateTime::fromMSecsSinceEpoch(t, m_zone), m_time_format);
            w = fm.horizontalAdvance(label);
        }
        // A label that would cross the chart's left or right edge is left out, and so is its tick
        // mark.
        if (x - w / 2 < l.whole.left() || x + w / 2 > l.whole.right())
            continue;
        p.setPen(colours.tick);
        p.drawLine(x, l.plot.bottom() + 1, x, l.plot.bottom() + 3);
        p.setPen(text);
        const QRect box(x - w / 2 - 2, l.plot.bottom() + 3, w + 4, fm.height());
        if (laid_out) {
            const QSizeF size = laid_out->text.size();
            // drawStaticText takes a point, so the text is centred in the box by hand.
            p.drawStaticText(QPointF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2),
                             laid_out->text);
        } else {
            p.drawText(box, Qt::AlignCenter, label);
        }
    }
    if (cache)
        *cache = std::move(used);
}

void trend_chart::bring_plot_up_to_date(const chart_layout& l)
{
    // The plot pixmap starts at (0,0), so the plot is painted in the pixmap's own coordinates.
    chart_layout local = l;
    local.plot = QRect(QPoint(0, 0), l.plot.size());
    const std::optional<std::int64_t> newest = right_column(l);
    const std::int64_t right = newest.value_or(0);
    const int width = l.plot.width();
    // Kept at the screen's own pixels, so the traces stay sharp at any scaling.
    const qreal ratio = devicePixelRatioF();
    const QSize device_size = (QSizeF(l.plot.size()) * ratio).toSize();
    // A full repaint follows when the pixmap is invalid or sized for another plot, the ratio or
    // column width has changed, or there is no newest column now or before.
    bool full = !m_plot_valid || m_plot.size() != device_size || m_plot.devicePixelRatio() != ratio
                || m_painted_column_ms != l.column_ms || !newest || !m_painted_right;
    if (!full) {
        const std::int64_t shift = right - *m_painted_right;
        // A column is a pixel of the layout; at a fractional ratio only a whole number of the
        // screen's pixels can be scrolled, else the plot is painted afresh.
        const double device_shift = static_cast<double>(shift) * ratio;
        // Moving backwards, or by a whole width or more, leaves nothing to keep. At ratio 1.5 a
        // 1-column shift is 1.5 device pixels and forces a full repaint, while a 2-column shift
        // scrolls 3 pixels.
        if (shift < 0 || shift >= width || device_shift != std::floor(device_shift))
            full = true;
        else if (shift > 0)
            m_plot.scroll(static_cast<int>(-device_shift), 0, m_plot.rect());
    }
    if (full) {
        if (m_plot.size() != device_size || m_plot.devicePixelRatio() != ratio) {
            m_plot = QPixmap(device_size);
            m_plot.setDevicePixelRatio(ratio);
        }
        QPainter p(&m_plot);
        paint_plot(p, local, newest, right - width + 1, right, chart_palette::screen());
    } else {
        // Repainting starts at the oldest column new samples touched, or at the first column
        // scrolled in, whichever is earlier.
        const std::int64_t first = std::min(m_dirty_from, *m_painted_right + 1);
        if (first <= right) {
            QPainter p(&m_plot);
            paint_plot(p, local, newest, first, right, chart_palette::screen());
        }
    }
    m_plot_valid = true;
    m_painted_right = newest;
    m_painted_column_ms = l.column_ms;
    // Nothing is dirty until the next sample arrives.
    m_dirty_from = no_column;
}

void trend_chart::paintEvent(QPaintEvent*)
{
    // Title, value labels, legend and ground change only with a setting or the size; at every
    // refresh only the plot and the time axis move.
    if (!m_frame_valid) {
        m_layout = layout_for(rect());
        const qreal ratio = devicePixelRatioF();
        m_frame = QPixmap(size() * ratio);
        m_frame.setDevicePixelRatio(ratio);
        QPainter fp(&m_frame);
        paint_still_frame(fp, m_layout, chart_palette::screen());
        m_frame_valid = true;
        // Time labels laid out for the old frame are dropped along with it.
        m_time_labels.clear();
    }
    const chart_layout& l = m_layout;
    bring_plot_up_to_date(l);
    QPainter p(this);
    p.drawPixmap(0, 0, m_frame);
    // The time axis is drawn straight onto the widget at each paint, because its labels move with
    // the plot.
    paint_time_axis(p, l, chart_palette::screen(), &m_time_labels);
    p.drawPixmap(l.plot.topLeft(), m_plot);
    // The badge sits inside the plot's upper right corner, over the traces.
    if (m_hold) {
        p.setFont(style::scale_font(font_px, true));
        const QRect badge(l.plot.right() - 44, l.plot.top() + 3, 40, 15);
        p.fillRect(badge, QColor(0xFF, 0xC0, 0x30));
        p.setPen(Qt::black);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("HOLD"));
    }
}

void trend_chart::render_chart(QPainter& painter, const QRect& target, const chart_palette& colours) const
{
    // The layout is made for the target rectangle and no cache is touched, so the chart can be
    // rendered at any size with another palette.
    const chart_layout l = layout_for(target);
    paint_frame(painter, l, colours);
    const std::optional<std::int64_t> newest = right_column(l);
    const std::int64_t right = newest.value_or(0);
    paint_plot(painter, l, newest, right - l.plot.width() + 1, right, colours);
}

void trend_chart::resizeEvent(QResizeEvent*)
{
    // This only marks both caches stale; the repaint after the resize rebuilds them for the new
    // size.
    m_plot_valid = false;
    m_frame_valid = false;
}

void trend_chart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

// The second press of a double-click arrives as this event, which by default counts as one
// more press: the hold would go on and off again at once.
void trend_chart::mouseDoubleClickEvent(QMouseEvent*) {}

QRect trend_chart::plot_area() const
{
    return layout_for(rect()).plot;
}

chart_presentation trend_chart::presentation() const
{
    const chart_layout l = layout_for(rect());
    chart_presentation s;
    s.AXISGRIDCOLOR = qcolor_to_bgr(style::grid_line);
    s.LEGENDFONTCOLOR = qcolor_to_bgr(style::scale_text);
    s.XAXISLABELFONTCOLOR = qcolor_to_bgr(style::scale_text);
    s.YAXISLABELFONTCOLOR = qcolor_to_bgr(style::scale_text);
    s.TITLEFONTCOLOR = qcolor_to_bgr(style::scale_text);
    s.XAXISTICKCOLOR = qcolor_to_bgr(style::scale_tick);
    s.XAXISDATETIMEFORMAT = m_time_format;
    s.BACKGROUNDCOLOR = qcolor_to_bgr(style::panel_background);
    s.GRIDBACKGROUNDCOLOR = qcolor_to_bgr(style::plot_background);
    s.GRIDLINESTYLE = 0;
    // Before the first sample the axis starts at 0, as set; afterwards at the visible left edge.
    if (const auto right = right_column(l)) {
        // XAXISMIN is the window's left edge as a local day count: milliseconds plus the zone
        // offset there, divided by ms_per_day, plus epoch_offset_days.
        const double left_ms = (*right - l.plot.width() + 1) * l.column_ms;
        const auto left = static_cast<std::int64_t>(std::floor(left_ms));
        s.XAXISMIN = (left_ms + static_cast<double>(local_offset_ms(left))) / ms_per_day + epoch_offset_days;
    }
    s.XAXISSPAN = m_span_days;
    // The tick count is the span divided by the chosen step; 1 day at 10800000 ms steps gives 8.
    s.XAXISTICKS = static_cast<int>(m_span_days * ms_per_day / static_cast<double>(l.tick_step_ms));
    s.YAXISMIN = m_y_min;
    s.YAXISSPAN = m_y_max - m_y_min;
    s.YAXISTICKS = m_y_ticks;
    return s;
}

} // namespace kestra::ui
