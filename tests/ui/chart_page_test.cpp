// The printed page of a panel, painted into an image: the chart on top, the comment lines under
// it, nothing left over from an earlier page.
#include "ui/main/chart_page.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/window_fonts.h"
#include "widget_image.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace kestra {
namespace {

// Letter paper in landscape, less the print margins, at 96 pixels per inch.
const QSize landscape_page(960, 576);

QImage painted_page(const ui::trend_chart& chart, const QStringList& comments, QSize page = landscape_page)
{
    QImage image(page, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_chart_page(painter, page, chart, comments);
    return image;
}

// Pixels of a band of rows that are clearly not white paper.
int ink_in_rows(const QImage& image, int top, int bottom)
{
    int n = 0;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// The columns between the first and the last inked pixel of a band.
int ink_width(const QImage& image, int top, int bottom)
{
    int first = image.width();
    int last = -1;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last < first ? 0 : last - first + 1;
}

struct chart_page_test : ::testing::Test {
    chart_page_test() : chart(QStringLiteral("chart(0)"))
    {
        chart.set_time_zone(QTimeZone::utc());
        chart.resize(635, 200);
        chart.set_title(QStringLiteral("1: Engine 1"));
        chart.set_trace(0, QStringLiteral("Tsig %DCA"), ui::bgr_to_qcolor(0x0000FF));
        const std::int64_t t0 = QDateTime(QDate(2019, 6, 25), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i < 1200; ++i)
            chart.append_sample(t0 + i * 100, {60.0, nan, nan, nan, nan, nan});
    }
    int line_height() const { return QFontMetrics(ui::print_comment_font()).height(); }

    ui::trend_chart chart;
    const QStringList comments = chart_page_comments(0, QStringLiteral("Engine 1"));
};

TEST_F(chart_page_test, the_comment_lines_name_the_system_and_the_station)
{
    EXPECT_EQ(comments, (QStringList{" ", "Sensor 1:  Engine 1", " ", "Printed by Orvana | Kestra Data Logger Version 2.09 "}));
    EXPECT_EQ(chart_page_comments(5, QStringLiteral("Aux <port>"))[1], QStringLiteral("Sensor 6:  Aux <port>"));
}

TEST_F(chart_page_test, the_chart_fills_the_top_and_the_text_lines_sit_under_it)
{
    const QImage image = painted_page(chart, comments);
    const chart_page_layout l = lay_out_chart_page(landscape_page, line_height());
    ASSERT_EQ(l.chart.width(), landscape_page.width());
    EXPECT_TRUE(ui::test::is_dark(image.pixelColor(l.chart.center()))) << "the dark plot of the chart";

    // Line k's glyphs lie between its baseline less the ascent and its baseline plus the descent.
    const QFontMetrics fm(ui::print_comment_font());
    const auto band = [&](int k) {
        const int baseline = l.first_baseline + k * l.line_height;
        return std::pair{baseline - fm.ascent(), baseline + fm.descent()};
    };
    for (int k : {0, 2}) {
        const auto [top, bottom] = band(k);
        EXPECT_EQ(ink_in_rows(image, top, bottom), 0) << "line " << k << " is blank";
    }
    for (int k : {1, 3}) {
        const auto [top, bottom] = band(k);
        EXPECT_GT(ink_in_rows(image, top, bottom), 50) << "line " << k;
        EXPECT_NEAR(ink_width(image, top, bottom), fm.horizontalAdvance(comments[k].trimmed()), 6) << "line " << k;
    }
    EXPECT_EQ(ink_in_rows(image, band(3).second + 1, image.height() - 1), 0) << "nothing under the fourth line";
}

TEST_F(chart_page_test, printing_twice_paints_the_same_page)
{
    const QImage first = painted_page(chart, comments);
    EXPECT_TRUE(painted_page(chart, comments) == first) << "no comment piles up on the chart between prints";
    EXPECT_FALSE(painted_page(chart, chart_page_comments(0, QStringLiteral("Engine 2"))) == first);
}

TEST(chart_page_layout_rule, the_chart_is_never_taller_than_sixteen_to_nine_and_leaves_five_lines)
{
    struct row {
        QSize page;
        int line_height;
        int chart_height;
    };
    for (const row r : {row{{960, 576}, 19, 576 - 5 * 19}, row{{576, 960}, 19, 576 * 9 / 16}, row{{1600, 600}, 20, 500}}) {
        const chart_page_layout l = lay_out_chart_page(r.page, r.line_height);
        EXPECT_EQ(l.chart, QRect(0, 0, r.page.width(), r.chart_height)) << r.page.width() << "x" << r.page.height();
        EXPECT_EQ(l.first_baseline, l.chart.bottom() + r.line_height);
        EXPECT_LE(l.first_baseline + 3 * r.line_height, r.page.height());
    }
}

} // namespace
} // namespace kestra
