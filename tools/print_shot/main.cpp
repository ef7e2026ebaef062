// print_shot DIR: the page "Print" makes of the first panel, as DIR/printed_page.png on A4
// paper with its margins.
#include "channel/sensor_channel.h"
#include "ui/main/chart_page.h"
#include "ui/main/sensor_panel.h"
#include "ui/widgets/trend_chart.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QTextStream>

#include <cmath>

using namespace kestra;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: print_shot DIR\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    QWidget host;
    sensor_panel panel(0, &host);
    sensor_channel ch;
    ch.location = QStringLiteral("Main engine port side");
    panel.set_up_configured(ch, true, true, true, true);
    ui::trend_chart& chart = *panel.chart();
    chart.resize(chart.sizeHint());

    // Two minutes at 100 ms: a thermosignal climbing towards the alarm line, speed with a load
    // step, the rest steady with some ripple.
    const std::int64_t t0 = QDateTime::currentMSecsSinceEpoch() - 120000;
    for (int i = 0; i <= 1200; ++i) {
        const double s = i / 10.0;
        const double ripple = std::sin(s * 1.7) + 0.5 * std::sin(s * 5.3);
        chart.append_sample(t0 + i * 100, {55.0 + s * 0.3 + 2 * ripple, s < 60 ? 72.0 : 78.0, 100.0, 40.0 + ripple,
                                           30.0 + 0.1 * s + ripple, 18.0 + 1.5 * ripple});
    }

    const QPageLayout sheet = chart_sheet_layout(QPageSize(QPageSize::A4));
    QImage image(sheet.fullRectPixels(static_cast<int>(chart_page_pixels_per_inch)).size(), QImage::Format_RGB32);
    QPainter painter(&image);
    paint_chart_sheet(painter, sheet, chart, chart_page_comments(0, ch.location));
    painter.end();

    const QString path = dir.filePath(QStringLiteral("printed_page.png"));
    const bool ok = image.save(path);
    QTextStream(stderr) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok ? 0 : 1;
}
