#pragma once
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

namespace kestra {

namespace ui {
class trend_chart;
}

// The printed page of one panel: its trend chart across the top, four comment lines under it.
// The page is laid out in screen pixels (96 per inch) so the chart keeps its proportions at any
// printer resolution; the printer path scales the painter to that.
struct chart_page_layout {
    QRect chart;
    // The baseline of the first comment line and the distance between lines.
    int first_baseline = 0;
    int line_height = 0;
};

inline constexpr double chart_page_pixels_per_inch = 96.0;

// The four comment lines of a slot's page; they exist only on the page, never on the chart.
QStringList chart_page_comments(int slot, const QString& location);

chart_page_layout lay_out_chart_page(const QSize& page, int line_height);

// Paints the page onto any painter whose drawing area is `page` pixels large.
void paint_chart_page(QPainter& painter, const QSize& page, const ui::trend_chart& chart, const QStringList& comments);

} // namespace kestra
