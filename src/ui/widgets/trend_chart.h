#pragma once
#include "logging/chart_presentation.h"
#include "ui/widgets/chart_palette.h"
#include "channel/trend_history.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kestra::ui {


// The strip chart of a panel (`chart`): six traces over time with a legend, a value axis and a
// time axis. The history lives in a ring (trend_history); the plot area is kept in a pixmap that
// scrolls with time and gets only its new pixel columns painted, each column as the low..high
// stroke of its samples, taken from the history's block summaries so that a full day costs about
// what a few minutes do. A full repaint happens only on a resize, a span change, a trace shown or
// hidden, a hold change or a clear.
class trend_chart : public QWidget {
    Q_OBJECT
public:
    static constexpr int trace_count = trend_history::trace_count;
    // The alarm level line (TAlm 100 %): drawn over every other trace so none can hide it.
    static constexpr int alarm_line_trace = 2;
    static constexpr double default_span_days = 1.0 / 720.0; // 2 min

    explicit trend_chart(const QString& object_name = {}, QWidget* parent = nullptr,
                         std::size_t capacity = trend_history::day_capacity);
    QSize sizeHint() const override { return {635, 200}; }

    // Set-up.
    void clear();
    void set_title(const QString& title);
    QString title() const { return m_title; }
    bool set_y_range(double minimum, double maximum);
    double y_min() const { return m_y_min; }
    double y_max() const { return m_y_max; }
    void set_time_label_format(const QString& format);
    QString time_label_format() const { return m_time_format; }
    void set_trace(int index, const QString& legend_name, const QColor& colour);
    void set_trace_name(int index, const QString& legend_name);
    QString trace_name(int index) const;
    QColor trace_colour(int index) const;
    // Hides or shows a trace together with its legend entry.
    void set_trace_visible(int index, bool visible);
    bool trace_visible(int index) const;
    // The legend entries as painted, in trace order.
    QStringList legend_entries() const;
    void set_active(bool active);
    bool is_active() const { return m_active; }
    void set_time_zone(const QTimeZone& zone);

    // Visible time span in days, the right edge following the newest sample.
    bool set_time_span_days(double days);
    double time_span_days() const { return m_span_days; }

    // One sample for all six traces; NaN leaves a trace without a value (a gap) in it.
    void append_sample(std::int64_t time_ms, const trend_history::values& values);
    const trend_history& history() const { return m_history; }
    // The clock was set by delta_ms: the stored times move with it, so the chart keeps scrolling
    // with the samples that follow and shows the ones before it where they were.
    void shift_times(std::int64_t delta_ms);

    // Held: the chart stops scrolling (samples are still recorded) until released.
    void set_hold(bool hold);
    bool hold() const { return m_hold; }

    // A pause between samples longer than this breaks the line.
    void set_gap_break_ms(std::int64_t ms) { m_gap_break_ms = ms; invalidate_plot(); }

    // The sixteen presentation values the measurement log header records about this chart.
    chart_presentation presentation() const;

    // Where the plot area lies in the widget at its current size.
    QRect plot_area() const;

    // A text as painted at the chart's current size and where it goes.
    struct placed_text {
        QString text;
        QRect rect;
        int trace = -1; // the trace a legend entry stands for
    };
    // The value-axis labels: as many as the plot's height keeps apart.
    QList<placed_text> value_labels() const;
    // The legend entries (swatch and name), in as many columns as the plot's height asks for.
    QList<placed_text> legend_labels() const;

    // The whole chart painted afresh into a target rectangle (printing, screenshots), in the
    // screen's colours or those of a printed page.
    void render_chart(QPainter& painter, const QRect& target, const chart_palette& colours = chart_palette::screen()) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct chart_layout {
        QRect whole;
        QRect plot;
        QRect legend;
        int legend_rows = 0;
        int legend_column_width = 0;
        int value_label_stride = 1;
        double column_ms = 1.0;
        std::int64_t tick_step_ms = 1000;
    };
    struct trace_setup {
        QString name;
        QColor colour{Qt::gray};
        bool visible = true;
    };

    chart_layout layout_for(const QRect& area) const;
    QList<placed_text> value_labels_for(const chart_layout& l) const;
    QList<placed_text> legend_labels_for(const chart_layout& l) const;
    std::optional<std::int64_t> right_column(const chart_layout& l) const;
    std::int64_t local_offset_ms(std::int64_t time_ms) const;
    struct time_label {
        std::int64_t time_ms = 0;
        QStaticText text;
        int width = 0;
    };
    using time_label_cache = std::vector<time_label>;
    void paint_frame(QPainter& p, const chart_layout& l, const chart_palette& colours) const;
    void paint_still_frame(QPainter& p, const chart_layout& l, const chart_palette& colours) const;
    // The time ticks and labels; with a cache, labels laid out at an earlier paint are reused
    // and the cache keeps those of this one.
    void paint_time_axis(QPainter& p, const chart_layout& l, const chart_palette& colours, time_label_cache* cache) const;
    // Paints columns first..last of the plot whose right edge is the column `newest` (none before
    // the first sample: then only the value grid).
    void paint_plot(QPainter& p, const chart_layout& l, std::optional<std::int64_t> newest,
                    std::int64_t first_column, std::int64_t last_column, const chart_palette& colours) const;
    void bring_plot_up_to_date(const chart_layout& l);
    void invalidate_plot();
    // What a new sample changes on screen: the plot and the time axis under it.
    QRect moving_part() const;
    int y_pixel(const QRect& plot, double value) const;

    trend_history m_history;
    std::array<trace_setup, trace_count> m_traces;
    QString m_title;
    QString m_time_format = QStringLiteral("d/m hh:nn:ss");
    double m_y_min = 0.0;
    double m_y_max = 150.0;
    int m_y_ticks = 7;
    double m_span_days = default_span_days;
    bool m_hold = false;
    bool m_active = true;
    std::optional<std::int64_t> m_held_newest_ms; // the right edge while held
    std::int64_t m_gap_break_ms = 10000;
    QTimeZone m_zone = QTimeZone::systemTimeZone();

    // The cached plot area and how far it is painted.
    QPixmap m_plot;
    bool m_plot_valid = false;
    std::optional<std::int64_t> m_painted_right;
    std::int64_t m_dirty_from = std::numeric_limits<std::int64_t>::max(); // first column changed since the last paint
    double m_painted_column_ms = 0.0;

    // The cached still part of the chart, the layout it was painted for, and the time labels
    // of the last paint.
    QPixmap m_frame;
    bool m_frame_valid = false;
    chart_layout m_layout;
    time_label_cache m_time_labels;
};

} // namespace kestra::ui
