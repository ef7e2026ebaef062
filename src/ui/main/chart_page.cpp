#include "ui/main/chart_page.h"
#include "ui/main/info_windows.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/window_fonts.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace kestra {

namespace {
// Room kept under the chart: the four comment lines and one more.
constexpr int lines_below_chart = 5;
} // namespace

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
    // Never taller than 16:9, so a tall page does not stretch the time axis into a column.
    l.chart = QRect(0, 0, page.width(), std::min(page.height() - lines_below_chart * line_height, page.width() * 9 / 16));
    l.first_baseline = l.chart.bottom() + line_height;
    return l;
}

void paint_chart_page(QPainter& painter, const QSize& page, const ui::trend_chart& chart, const QStringList& comments)
{
    const QFont comment_font = ui::print_comment_font();
    const chart_page_layout l = lay_out_chart_page(page, QFontMetrics(comment_font, painter.device()).height());
    painter.save();
    chart.render_chart(painter, l.chart);
    painter.restore();
    painter.save();
    // The chart leaves its own fonts on the painter.
    painter.setFont(comment_font);
    painter.setPen(Qt::black);
    int y = l.first_baseline;
    for (const QString& line : comments) {
        painter.drawText(QPoint(0, y), line);
        y += l.line_height;
    }
    painter.restore();
}

} // namespace kestra
