/*
 * Draws one cylinder bar graph window, speed or thermosignal as its bar_graph_kind says, for one
 * sensor channel at a time. open_for claims the window by writing the channel into the kind's
 * station_globals fields. refresh_bargraph copies that channel's per-cylinder values and
 * deviations into the chart when it is called for that channel, and closeEvent clears the fields
 * again so refreshes stop. Absolute values and deviations are two bar series on a shared category
 * axis with left and right value axes, each series padded with an invisible set so their bars
 * stand side by side. Cylinder captions are plain labels over the chart view, which place_labels
 * repositions whenever the plot area moves.
 */
#include "ui/diagrams/cylinder_bar_window.h"
#include "channel/cylinder_angles.h"
#include "config/station_settings.h"
#include "ui/diagrams/cylinder_captions.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/plain_label.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QBarLegendMarker>
#include <QCategoryAxis>
#include <cmath>
#include <QVBoxLayout>

namespace kestra {

using ui::bgr_to_qcolor;

namespace {

// Room under the plot area for the bar labels and the "Cylinder" caption.
constexpr int label_row_offset = 6;
// The caption row is 20 px below the bar label row; chart_bottom_margin keeps 46 px free under the
// plot area so both rows fit.
constexpr int caption_row_offset = 26;
constexpr int chart_bottom_margin = 46;

// At most this many labels on a value axis: more would be elided by the chart at the window's
// size, so a dense tick spacing labels every second (third, ...) tick only.
constexpr int max_axis_labels = 11;

// A value axis labelled at the multiples of the tick spacing inside the range.
QCategoryAxis* value_axis(const QString& title, int colour_bgr, const bar_axis& range)
{
    // Labels go at the multiples of tick inside the range, thinned to at most max_axis_labels. For
    // the difference axis -60..20 by 10 this gives first -60, 9 ticks and stride 1, so every tick
    // is labelled. For 0..6650 by 500 it gives first 0, 14 ticks and stride 2, so the labels are
    // 0, 1000, ..., 6000.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setTitleText(title);
    const QColor colour = bgr_to_qcolor(colour_bgr);
    QBrush brush = axis->titleBrush();
    brush.setColor(colour);
    axis->setTitleBrush(brush);
    axis->setLabelsColor(colour);
    axis->setLinePenColor(colour);

    const double maximum = range.minimum + range.span;
    axis->setRange(range.minimum, maximum);
    axis->setStartValue(range.minimum);
    const double first = std::ceil(range.minimum / range.tick) * range.tick;
    const int ticks = static_cast<int>(std::floor((maximum - first) / range.tick)) + 1;
    const int stride = (ticks + max_axis_labels - 1) / max_axis_labels;
    for (int t = 0; t < ticks; t += stride) {
        const double v = first + t * range.tick;
        axis->append(QString::number(v), v);
    }
    return axis;
}

// A bar set that only keeps its neighbour's place: the two channels sit side by side on
// different axes, so each series holds its own bars and an invisible gap where the other's are.
QBarSet* gap_set()
{
    auto* set = new QBarSet(QString());
    set->setPen(Qt::NoPen);
    set->setBrush(Qt::NoBrush);
    return set;
}

QBarSet* bar_set(const QString& title, int colour_bgr)
{
    auto* set = new QBarSet(title);
    set->setColor(bgr_to_qcolor(colour_bgr));
    set->setBorderColor(bgr_to_qcolor(colour_bgr));
    return set;
}

} // namespace

cylinder_bar_window::cylinder_bar_window(const bar_graph_kind& kind, station_globals& globals,
                                         const station_settings& settings, const sensor_channel_table& channels,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window), kind_(kind), globals_(globals), settings_(settings), channels_(channels)
{
    setObjectName(kind.window_name);
    setWindowTitle(kind.caption_prefix);
    resize(880, 660);

    chart_ = new QChart;
    chart_->setTitle(kind.plot_title);
    QFont title_font = chart_->titleFont();
    title_font.setPointSizeF(title_font.pointSizeF() * 1.3);
    title_font.setBold(true);
    chart_->setTitleFont(title_font);
    chart_->setMargins(QMargins(8, 4, 8, chart_bottom_margin));
    chart_->legend()->setAlignment(Qt::AlignTop);

    absolute_ = bar_set(kind.absolute_title, absolute_bar_colour);
    difference_ = bar_set(kind.difference_title, difference_bar_colour);
    absolute_gap_ = gap_set();
    difference_gap_ = gap_set();
    absolute_series_ = new QBarSeries;
    // The order inside each series sets the sides: absolute bars take the left half of each
    // category and deviations the right half.
    absolute_series_->append(absolute_);
    absolute_series_->append(absolute_gap_);
    difference_series_ = new QBarSeries;
    difference_series_->append(difference_gap_);
    difference_series_->append(difference_);
    for (QBarSeries* s : {absolute_series_, difference_series_})
        s->setBarWidth(0.8);
    chart_->addSeries(absolute_series_);
    chart_->addSeries(difference_series_);
    // Runs after addSeries, when the legend has its markers; hiding the gap sets' markers leaves
    // only the two titled entries.
    for (QLegendMarker* m : chart_->legend()->markers()) {
        auto* bar = qobject_cast<QBarLegendMarker*>(m);
        if (bar && (bar->barset() == absolute_gap_ || bar->barset() == difference_gap_))
            m->setVisible(false);
    }

    x_axis_ = new QBarCategoryAxis;
    x_axis_->setLabelsVisible(false);
    x_axis_->setGridLineVisible(false);
    chart_->addAxis(x_axis_, Qt::AlignBottom);
    absolute_series_->attachAxis(x_axis_);
    difference_series_->attachAxis(x_axis_);
    // Starts with the axis for OVERSPEED 0; refresh_bargraph replaces it once a channel's
    // OVERSPEED is known.
    set_absolute_axis(absolute_axis(kind.kind, 0));
    // The deviation axis never changes, so it is built once here.
    difference_axis_ = value_axis(kind.difference_axis_title, difference_bar_colour, difference_axis());
    difference_axis_->setGridLineVisible(false);
    chart_->addAxis(difference_axis_, Qt::AlignRight);
    difference_series_->attachAxis(difference_axis_);

    plot_ = new QChartView(chart_, this);
    plot_->setObjectName(kind.plot_name);
    plot_->setRenderHint(QPainter::Antialiasing);

    for (int b = 0; b < max_cylinders; ++b) {
        // One hidden label for each possible cylinder, made children of the viewport so that
        // place_labels can position them in view coordinates.
        QLabel* label = ui::plain_label(QString(), ui::indexed_name("Lbl_bar", b), plot_->viewport());
        label->setAlignment(Qt::AlignCenter);
        label->hide();
        bar_labels_[static_cast<size_t>(b)] = label;
    }
    cylinder_caption_ = ui::plain_label(QString(), QStringLiteral("Lbl_zyl"), plot_->viewport());
    cylinder_caption_->setText(QStringLiteral("Cylinder"));
    cylinder_caption_->setAlignment(Qt::AlignCenter);
    stroke_label_ = ui::plain_label(QString(), QStringLiteral("Lbl_stroke"), this);
    cylinder_count_label_ = ui::plain_label(QString(), QStringLiteral("Lbl_cylinders"), this);

    auto* description = new QHBoxLayout;
    description->addWidget(stroke_label_);
    description->addSpacing(24);
    description->addWidget(cylinder_count_label_);
    description->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plot_, 1);
    layout->addLayout(description);

    connect(chart_, &QChart::plotAreaChanged, this, [this] { place_labels(); });
    set_bar_count(0);
}

bool cylinder_bar_window::is_open_for(int channel) const
{
    // The stored sensor is 1-based with 0 for none, while channel is 0-based: channel 2 matches a
    // stored 3.
    return globals_.*kind_.window_open && globals_.*kind_.sensor == channel + 1;
}

diagram_open_result cylinder_bar_window::open_for(int slot)
{
    const diagram_open_result result = check_diagram_open(globals_, channels_, slot, true);
    // Any other outcome is passed back without showing or changing the window.
    if (result != diagram_open_result::opened)
        return result;
    if (is_open_for(slot)) {
        // Asked again for the system it shows: keep the bars, just bring it forward (shown
        // again if an alarm hid it).
        show();
        raise();
        activateWindow();
        return result;
    }
    // Claiming a new channel: the bars are emptied, and only the description labels are written
    // until the first refresh fills in the values.
    globals_.*kind_.sensor = static_cast<int16_t>(slot + 1);
    globals_.*kind_.window_open = true;
    const sensor_channel& ch = channels_.at(slot);
    setWindowTitle(diagram_caption(kind_.caption_prefix, ch.location));
    set_bar_count(0);
    write_labels(ch, 0);
    show();
    raise();
    activateWindow();
    return result;
}

void cylinder_bar_window::refresh_bargraph(int channel)
{
    // Refreshes for other channels, or while the window is closed, are ignored.
    if (!is_open_for(channel))
        return;
    const sensor_channel& ch = channels_.at(channel);
    const int count = cylinder_count(ch);
    // The bars are sized to the channel's cylinder count first, so replace only writes entries
    // that exist.
    set_bar_count(count);
    const auto& values = ch.*kind_.values;
    const auto& deviations = ch.*kind_.deviations;
    for (int b = 0; b < count; ++b) {
        absolute_->replace(b, values[static_cast<size_t>(b)]);
        difference_->replace(b, deviations[static_cast<size_t>(b)]);
    }
    set_absolute_axis(absolute_axis(kind_.kind, ch.OVERSPEED));
    write_labels(ch, count);
}

void cylinder_bar_window::set_absolute_axis(const bar_axis& range)
{
    // The same minimum and maximum mean the same axis; rebuilding only on a change avoids
    // recreating the axis on every refresh.
    if (absolute_axis_ && absolute_axis_->min() == range.minimum && absolute_axis_->max() == range.minimum + range.span)
        return;
    // A new axis: the chart does not lay out an axis again whose labels were replaced.
    if (absolute_axis_) {
        chart_->removeAxis(absolute_axis_);
        delete absolute_axis_;
    }
    absolute_axis_ = value_axis(kind_.absolute_axis_title, absolute_bar_colour, range);
    chart_->addAxis(absolute_axis_, Qt::AlignLeft);
    absolute_series_->attachAxis(absolute_axis_);
}

void cylinder_bar_window::set_bar_count(int count)
{
    // Skips the rebuild when the size already matches, so repeated refreshes of one channel keep
    // their sets.
    if (count == shown_bars_ && absolute_->count() == count)
        return;
    // All four sets get the same count of zeros, so each category holds one bar and one gap in
    // each series.
    for (QBarSet* set : {absolute_, difference_, absolute_gap_, difference_gap_}) {
        set->remove(0, set->count());
        for (int b = 0; b < count; ++b)
            set->append(0.0);
    }
    QStringList categories;
    for (int b = 1; b <= count; ++b)
        categories << QString::number(b);
    x_axis_->setCategories(categories);
    shown_bars_ = count;
}

void cylinder_bar_window::write_labels(const sensor_channel& ch, int count)
{
    const QStringList captions = bar_captions(ch, settings_.speedbar_mode);
    for (int b = 0; b < max_cylinders; ++b) {
        QLabel* label = bar_labels_[static_cast<size_t>(b)];
        // A label shows only for a bar that exists and has a caption; write_labels(ch, 0) hides
        // them all.
        const bool shown = b < count && b < captions.size();
        label->setText(shown ? captions[b] : QString());
        label->setVisible(shown);
    }
    stroke_label_->setText(stroke_description(ch.ENGINETYPE));
    cylinder_count_label_->setText(cylinder_description(ch));
    place_labels();
}

void cylinder_bar_window::place_labels()
{
    const QRectF area = chart_->plotArea();
    const QPoint below = plot_->mapFromScene(chart_->mapToScene(area.bottomLeft()));
    // Each label gets the width of one category, at least 24 px: a 600 px plot with 8 bars gives
    // 75 px labels, each centred under its bar.
    const double slot_width = shown_bars_ > 0 ? area.width() / shown_bars_ : area.width();
    const int width = std::max(24, static_cast<int>(slot_width));
    for (int b = 0; b < shown_bars_; ++b) {
        // Only the x of the category centre is used; every label sits label_row_offset below the
        // bottom edge of the plot area.
        const QPointF centre = chart_->mapToPosition(QPointF(b, 0), absolute_series_);
        const QPoint at = plot_->mapFromScene(chart_->mapToScene(centre));
        QLabel* label = bar_labels_[static_cast<size_t>(b)];
        label->setGeometry(at.x() - width / 2, below.y() + label_row_offset, width, label->sizeHint().height());
    }
    const int caption_width = cylinder_caption_->sizeHint().width();
    cylinder_caption_->setGeometry(below.x() + static_cast<int>(area.width()) / 2 - caption_width / 2,
                          below.y() + caption_row_offset, caption_width, cylinder_caption_->sizeHint().height());
}

void cylinder_bar_window::closeEvent(QCloseEvent* event)
{
    // The evaluation stops refreshing a closed window; the record keeps its bar values.
    globals_.*kind_.sensor = 0;
    globals_.*kind_.window_open = false;
    QWidget::closeEvent(event);
}

} // namespace kestra
