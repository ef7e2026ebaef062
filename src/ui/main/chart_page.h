#pragma once
#include <QPageLayout>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPageSize;
class QPainter;
class QPrinter;

namespace kestra {

class operator_prompts;

namespace ui {
class trend_chart;
}

// The printed page of one panel: its trend chart across the top, four comment lines under it,
// in paper colours (white ground, dark ink) rather than the screen's dark face. The page is laid
// out in screen pixels (96 per inch) so the chart keeps its proportions at any printer
// resolution; the printer path scales the painter to that.
struct chart_page_layout {
    QRect chart;
    // The baseline of the first comment line and the distance between lines.
    int first_baseline = 0;
    int line_height = 0;
};

inline constexpr double chart_page_pixels_per_inch = 96.0;
// Free paper on every side: inside what printers can reach, and no more.
inline constexpr double chart_page_margin_mm = 10.0;

// The four comment lines of a slot's page; they exist only on the page, never on the chart.
QStringList chart_page_comments(int slot, const QString& location);

chart_page_layout lay_out_chart_page(const QSize& page, int line_height);

// Paints the page onto any painter whose drawing area is `page` pixels large.
void paint_chart_page(QPainter& painter, const QSize& page, const ui::trend_chart& chart, const QStringList& comments);

// How a chart page lies on its paper: landscape, the same margin all round.
QPageLayout chart_sheet_layout(const QPageSize& paper);

// The whole sheet at 96 pixels per inch, margins included, onto a painter whose drawing area is
// the paper (a picture of the printed page).
void paint_chart_sheet(QPainter& painter, const QPageLayout& sheet, const ui::trend_chart& chart, const QStringList& comments);

// Gives the printer the sheet layout on the paper it has; the operator may still change it.
void prepare_chart_printer(QPrinter& printer);

// Prints the page on the printer the operator chose. False when the printer takes no page (a PDF
// file that cannot be written, a printer gone): that is traced and said to the operator.
bool print_chart_page(QPrinter& printer, const ui::trend_chart& chart, const QStringList& comments, operator_prompts& prompts);

} // namespace kestra
