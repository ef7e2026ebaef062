/*
 * Lays out and paints the printed page of one panel's trend chart: the chart across the top, the
 * comment lines from chart_page_comments below it. paint_chart_page does the drawing for two
 * callers. paint_chart_sheet paints the whole landscape sheet, margins included, at 96 pixels per
 * inch. print_chart_page scales a printer's painter so that the same pixel layout fills the
 * printable area. prepare_chart_printer gives the printer the sheet's orientation and margins
 * before printing. A painter that cannot begin or end on the printer is traced and reported to the
 * operator.
 */
#include "ui/main/chart_page.h"
#include "platform/operator_prompts.h"
#include "platform/trace.h"
#include "ui/main/info_windows.h"
#include "ui/widgets/chart_palette.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/window_fonts.h"
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace kestra {

namespace {
// Room kept under the chart: the four comment lines and one more.
constexpr int lines_below_chart = 5;

// Names the target as the operator knows it: the PDF file when an output file name is set,
// otherwise the printer by its name.
QString printer_place(const QPrinter& printer)
{
    return printer.outputFileName().isEmpty() ? QStringLiteral("the printer ") + printer.printerName() : printer.outputFileName();
}

void report_print_failure(const QPrinter& printer, operator_prompts& prompts)
{
    const QString place = printer_place(printer);
    trace_line(QStringLiteral("print : no page could be printed on ") + place);
    prompts.show_message(prompt_icon::critical, QString::fromLatin1(message_title),
                         QStringLiteral("The chart could not be printed: %1 cannot be written.").arg(place));
}
} // namespace

// The slot is zero-based and printed one-based, so slot 0 reads "Sensor 1". The blank first and
// third lines space the text.
QStringList chart_page_comments(int slot, const QString& location)
{
    return {QStringLiteral(" "), QStringLiteral("Sensor ") + QString::number(slot + 1) + QStringLiteral(":  ") + location,
            QStringLiteral(" "),
            QStringLiteral("Printed by Orvana | Kestra Data Logger ") + QString::fromLatin1(version_text)};
}

chart_page_layout lay_out_chart_page(const QSize& page, int line_height)
{
    chart_page_layout l;
    l.line_height = line_height;
    // The chart takes the page down to the comment lines, but never grows taller than wide, so a
    // portrait page does not squeeze the time axis under a tall value axis.
    l.chart = QRect(0, 0, page.width(), std::min(page.height() - lines_below_chart * line_height, page.width()));
    // Example: A4 landscape with 10 mm margins gives a page of about 1047 by 718 pixels. With a
    // line height of 20, the chart is min(718 − 100, 1047) = 618 pixels tall, its bottom row is
    // 617, and the first baseline is 637.
    l.first_baseline = l.chart.bottom() + line_height;
    return l;
}

void paint_chart_page(QPainter& painter, const QSize& page, const ui::trend_chart& chart, const QStringList& comments)
{
    const QFont comment_font = ui::print_comment_font();
    // The line height is measured for the comment font on the painter's own device.
    const chart_page_layout l = lay_out_chart_page(page, QFontMetrics(comment_font, painter.device()).height());
    painter.save();
    chart.render_chart(painter, l.chart, ui::chart_palette::print());
    painter.restore();
    painter.save();
    // The chart leaves its own fonts on the painter.
    painter.setFont(comment_font);
    painter.setPen(Qt::black);
    // Each line is drawn at its baseline, and the next one steps down by one line height.
    int y = l.first_baseline;
    for (const QString& line : comments) {
        painter.drawText(QPoint(0, y), line);
        y += l.line_height;
    }
    painter.restore();
}

QPageLayout chart_sheet_layout(const QPageSize& paper)
{
    // The same margin is used on all four sides.
    const double m = chart_page_margin_mm;
    return QPageLayout(paper, QPageLayout::Landscape, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

void paint_chart_sheet(QPainter& painter, const QPageLayout& sheet, const ui::trend_chart& chart, const QStringList& comments)
{
    // Both rectangles are in pixels at 96 per inch: paper is the full sheet, page the part inside
    // the margins. The painter is moved to the page's corner, so paint_chart_page lays out from
    // (0, 0).
    const int ppi = static_cast<int>(chart_page_pixels_per_inch);
    const QRect paper = sheet.fullRectPixels(ppi);
    const QRect page = sheet.paintRectPixels(ppi);
    // The margins are filled white as well, since the target shows the whole sheet.
    painter.fillRect(paper, Qt::white);
    painter.save();
    painter.translate(page.topLeft());
    paint_chart_page(painter, page.size(), chart, comments);
    painter.restore();
}

void prepare_chart_printer(QPrinter& printer)
{
    // Keeps the paper size the printer already has and takes only the orientation and margins from
    // the sheet layout.
    const QPageLayout sheet = chart_sheet_layout(printer.pageLayout().pageSize());
    printer.setPageOrientation(sheet.orientation());
    // A printer that cannot reach that close to the edge keeps its own margins.
    printer.setPageMargins(sheet.margins(), sheet.units());
}

bool print_chart_page(QPrinter& printer, const ui::trend_chart& chart, const QStringList& comments, operator_prompts& prompts)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        report_print_failure(printer, prompts);
        return false;
    }
    // Example: a 600 dpi printer gives a scale of 6.25. Dividing the viewport by that scale gives
    // the page size in 96-ppi pixels, which the scaled painter then fills.
    const double scale = printer.resolution() / chart_page_pixels_per_inch;
    painter.scale(scale, scale);
    const QSize page(static_cast<int>(painter.viewport().width() / scale), static_cast<int>(painter.viewport().height() / scale));
    paint_chart_page(painter, page, chart, comments);
    // A failing end() is reported the same way as a failing begin().
    if (!painter.end()) {
        report_print_failure(printer, prompts);
        return false;
    }
    return true;
}

} // namespace kestra
