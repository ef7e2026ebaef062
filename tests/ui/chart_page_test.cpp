// The printed page of a panel, painted into an image: the chart on top in paper colours, the
// comment lines under it, nothing left over from an earlier page; the sheet with its margins; a
// printer that takes no page.
#include "ui/main/chart_page.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/chart_palette.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/window_fonts.h"
#include "widget_image.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <limits>

namespace kestra {
namespace {

// Letter paper in landscape, less the print margins, at 96 pixels per inch.
const QSize landscape_page(960, 576);

// Paints one page into a white RGB32 image through paint_chart_page, so the tests can inspect its
// exact pixels; the page defaults to the landscape letter size.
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
    // The band is clamped to the image's rows, so a band reaching past an edge counts only the
    // rows inside; any pixel with grey below 128 is ink.
    int n = 0;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// The columns between the first and the last inked pixel of a band.
int ink_width(const QImage& image, int top, int bottom)
{
    // first starts past the right edge and last at -1, so a band without ink gives last < first
    // and a width of 0; ink at columns 10 and 19 gives 10.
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
    // UTC keeps the time axis independent of the machine's zone; 1200 samples 100 ms apart cover
    // two minutes from noon, with only trace 0 holding a value (60) and the other five NaN.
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
    // Uses the same print comment font the layout is given, so the test bands line up with the
    // painted lines.
    int line_height() const { return QFontMetrics(ui::print_comment_font()).height(); }

    ui::trend_chart chart;
    const QStringList comments = chart_page_comments(0, QStringLiteral("Engine 1"));
};

TEST_F(chart_page_test, the_comment_lines_name_the_system_and_the_station)
{
    // Index 0 gives "Sensor 1" and index 5 gives "Sensor 6": the number shown is the index plus
    // one, and the station name is used as given, angle brackets included.
    EXPECT_EQ(comments, (QStringList{" ", "Sensor 1:  Engine 1", " ", "Printed by Orvana | Kestra Data Logger Version 2.09 "}));
    EXPECT_EQ(chart_page_comments(5, QStringLiteral("Aux <port>"))[1], QStringLiteral("Sensor 6:  Aux <port>"));
}

TEST_F(chart_page_test, the_chart_fills_the_top_and_the_text_lines_sit_under_it)
{
    const QImage image = painted_page(chart, comments);
    const chart_page_layout l = lay_out_chart_page(landscape_page, line_height());
    ASSERT_EQ(l.chart.width(), landscape_page.width());
    // The centre of the chart rectangle must be white, so the chart is drawn in paper colours.
    EXPECT_EQ(image.pixelColor(l.chart.center()), QColor(Qt::white)) << "paper, not the screen's dark plot";

    // Line k's glyphs lie between its baseline less the ascent and its baseline plus the descent.
    const QFontMetrics fm(ui::print_comment_font());
    // Returns the rows of line k, from its baseline less the ascent down to its baseline plus the
    // descent.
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
        // The ink of a text line must span its trimmed text's advance within 6 px, so the line is
        // drawn in the print font and not clipped.
        EXPECT_NEAR(ink_width(image, top, bottom), fm.horizontalAdvance(comments[k].trimmed()), 6) << "line " << k;
    }
    EXPECT_EQ(ink_in_rows(image, band(3).second + 1, image.height() - 1), 0) << "nothing under the fourth line";
}

TEST_F(chart_page_test, printing_twice_paints_the_same_page)
{
    const QImage first = painted_page(chart, comments);
    // QImage equality compares pixels, so a second print of the same chart must match the first
    // exactly, while another station name must change the page.
    EXPECT_TRUE(painted_page(chart, comments) == first) << "no comment piles up on the chart between prints";
    EXPECT_FALSE(painted_page(chart, chart_page_comments(0, QStringLiteral("Engine 2"))) == first);
}

TEST(chart_page_layout_rule, the_chart_fills_the_page_above_five_lines_and_is_never_taller_than_wide)
{
    struct row {
        QSize page;
        int line_height;
        int chart_height;
    };
    // Worked rows: 576 − 5·19 = 481 and 718 − 5·17 = 633. The portrait page would give 960 − 95 =
    // 865, but its width of 576 caps the height. 1600×600 gives 600 − 100 = 500, already below its
    // width.
    for (const row r : {row{{960, 576}, 19, 576 - 5 * 19}, row{{1047, 718}, 17, 718 - 5 * 17}, row{{576, 960}, 19, 576},
                        row{{1600, 600}, 20, 500}}) {
        const chart_page_layout l = lay_out_chart_page(r.page, r.line_height);
        EXPECT_EQ(l.chart, QRect(0, 0, r.page.width(), r.chart_height)) << r.page.width() << "x" << r.page.height();
        // The first baseline lies one line height below the chart's bottom row.
        EXPECT_EQ(l.first_baseline, l.chart.bottom() + r.line_height);
        // Baselines 0 to 3 all fit on the page, so all four comment lines are printed.
        EXPECT_LE(l.first_baseline + 3 * r.line_height, r.page.height());
    }
}

// The panel's six traces, each on its own level, the white one among them.
struct printed_traces : ::testing::Test {
    // Screen colours in BGR order; the last one, white, would vanish on white paper unless the ink
    // conversion darkens it.
    static constexpr int screen_colours[6] = {0x0000FF, 0xFF0000, 0x0080FF, 0x00C000, 0xC000C0, 0xFFFFFF};
    printed_traces() : chart(QStringLiteral("chart(0)"))
    {
        chart.set_time_zone(QTimeZone::utc());
        const std::int64_t t0 = QDateTime(QDate(2019, 6, 25), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        for (int k = 0; k < 6; ++k)
            chart.set_trace(k, QStringLiteral("trace %1").arg(k), ui::bgr_to_qcolor(screen_colours[k]));
        // Each trace stays at its own level (20 to 120) so that no trace covers another's pixels.
        for (int i = 0; i < 1200; ++i)
            chart.append_sample(t0 + i * 100, {20.0, 40.0, 60.0, 80.0, 100.0, 120.0});
    }
    // Counts only exact RGB matches, so an antialiased edge pixel counts for no colour.
    int pixels_of(const QImage& image, const QColor& colour) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour.rgb() ? 1 : 0;
        return n;
    }
    ui::trend_chart chart;
};

TEST_F(printed_traces, the_page_is_white_paper_and_every_trace_is_dark_ink)
{
    const QImage image = painted_page(chart, {});
    const chart_page_layout l = lay_out_chart_page(landscape_page, QFontMetrics(ui::print_comment_font()).height());
    const QImage chart_part = image.copy(l.chart);
    // More than three quarters of the chart area must be plain white, so the chart is not drawn on
    // the screen's dark ground.
    EXPECT_GT(pixels_of(chart_part, Qt::white), chart_part.width() * chart_part.height() * 3 / 4) << "white ground";
    for (const int bgr : screen_colours) {
        const QColor screen = ui::bgr_to_qcolor(bgr);
        const QColor ink = ui::ink_colour(screen);
        EXPECT_LE(qGray(ink.rgb()), ui::ink_grey_limit) << screen.name().toStdString();
        // A trace runs across the plot: hundreds of pixels of its ink.
        EXPECT_GT(pixels_of(chart_part, ink), 500) << screen.name().toStdString() << " drawn as " << ink.name().toStdString();
        // Where the ink differs from the screen colour, no pixel may keep the screen colour. White
        // is skipped because the paper itself is white.
        if (ink != screen && screen != QColor(Qt::white)) {
            EXPECT_EQ(pixels_of(chart_part, screen), 0) << screen.name().toStdString() << " left in its screen colour";
        }
    }
}

TEST_F(printed_traces, a_trace_keeps_its_width_on_a_fine_printer)
{
    // Four device pixels to a page pixel, as a 384 dpi printer: a trace stays about a page
    // pixel (0.26 mm) wide instead of shrinking to one device pixel.
    constexpr int scale = 4;
    // Painting a page at four times its size shows how thick a trace comes out when the painter is
    // scaled like a fine printer.
    QImage image(landscape_page * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint_chart_page(painter, landscape_page, chart, {});
    painter.end();
    const QRgb white_trace_ink = ui::ink_colour(Qt::white).rgb();
    // A column just right of the centre crosses the white trace, whose ink is counted there row by
    // row.
    const int x = image.width() / 2 + 7;
    int run = 0;
    for (int y = 0; y < image.height(); ++y)
        run += image.pixel(x, y) == white_trace_ink ? 1 : 0;
    // Three to five device pixels means the trace is about one page pixel thick: 4 at this scale.
    EXPECT_GE(run, scale - 1) << "the white trace across the middle column";
    EXPECT_LE(run, scale + 1);
}

TEST_F(printed_traces, the_screen_keeps_its_dark_face_and_its_colours)
{
    // The screen drawing uses render_chart instead of the page painting, so the dark ground and
    // the real colours must stay.
    QImage image(635, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    chart.render_chart(painter, image.rect());
    painter.end();
    EXPECT_TRUE(ui::test::is_dark(image.pixelColor(2, 2)));
    EXPECT_GT(pixels_of(image, ui::bgr_to_qcolor(0xFFFFFF)), 300) << "the white trace stays white on the screen";
}

TEST(ink_colour, keeps_dark_colours_darkens_light_ones_by_hue_and_turns_grey_into_black)
{
    struct row {
        QColor screen;
        bool kept;
        int hue; // -1: no hue to keep
    };
    // The dark green and purple are kept as they are. Light colours change but keep their hue
    // within 3 degrees. White and silver have no hue to keep and must come out near black (grey
    // below 48).
    for (const row r : {row{QColor(0, 192, 0), true, 120}, row{QColor(192, 0, 192), true, 300}, row{QColor(255, 0, 0), false, 0},
                        row{QColor(255, 128, 0), false, 30}, row{QColor(255, 255, 0), false, 60},
                        row{QColor(0x4F, 0xD8, 0xFF), false, 194}, row{QColor(Qt::white), false, -1},
                        row{QColor(0xC0, 0xC0, 0xC0), false, -1}}) {
        const QColor ink = ui::ink_colour(r.screen);
        const std::string name = r.screen.name().toStdString();
        EXPECT_LE(qGray(ink.rgb()), ui::ink_grey_limit) << name;
        if (r.kept) {
            EXPECT_EQ(ink, r.screen) << name;
        }
        if (r.hue >= 0) {
            EXPECT_NEAR(ink.hslHue(), r.hue, 3) << name;
        } else {
            EXPECT_LT(qGray(ink.rgb()), 48) << name << " is no paler than near black";
        }
    }
}

TEST_F(chart_page_test, the_sheet_fills_the_paper_inside_even_margins)
{
    // A4 turned landscape gives about 1123 × 794 pixels at 96 dpi.
    const QPageLayout sheet = chart_sheet_layout(QPageSize(QPageSize::A4));
    const QRect paper = sheet.fullRectPixels(96);
    ASSERT_NEAR(paper.width(), 1123, 1) << "A4 landscape at 96 pixels per inch";
    ASSERT_NEAR(paper.height(), 794, 1);
    QImage image(paper.size(), QImage::Format_RGB32);
    // The image starts black, so any margin the sheet painting left untouched would count as ink
    // and fail the containment check below.
    image.fill(Qt::black);
    QPainter painter(&image);
    paint_chart_sheet(painter, sheet, chart, comments);
    painter.end();

    const QRect page = sheet.paintRectPixels(96);
    // One margin in pixels is its millimetres / 25.4 · 96.
    EXPECT_NEAR(page.left(), chart_page_margin_mm / 25.4 * 96, 1);
    EXPECT_EQ(paper.right() - page.right(), page.left()) << "even margins";
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    EXPECT_TRUE(page.contains(ink)) << "nothing on the margins";
    // The chart spans the width, the comment lines reach down to the last margin.
    EXPECT_GT(ink.width(), page.width() * 95 / 100);
    EXPECT_GT(ink.bottom(), page.bottom() - 2 * line_height());
}

TEST_F(chart_page_test, a_printer_that_takes_no_page_is_said_and_traced)
{
    kestra::test::temp_workdir dir;
    struct row {
        QString file;
        bool printed;
    };
    // The first file sits in a folder that does not exist, so printing it must fail; the second
    // must print.
    for (const row& r : {row{dir.file(QStringLiteral("no such folder/page.pdf")), false}, row{dir.file(QStringLiteral("page.pdf")), true}}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(r.file);
        prepare_chart_printer(printer);
        kestra::test::recording_prompts prompts;
        kestra::test::trace_capture trace;
        // print_chart_page reports success. A failure must give exactly one critical prompt and
        // one trace line, each naming the file.
        EXPECT_EQ(print_chart_page(printer, chart, comments, prompts), r.printed) << r.file.toStdString();
        if (r.printed) {
            EXPECT_TRUE(prompts.messages.empty());
            EXPECT_GT(QFileInfo(r.file).size(), 1000);
            // A printed page skips the failure checks; a PDF over 1000 bytes shows the page really
            // went out.
            continue;
        }
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].icon, prompt_icon::critical);
        EXPECT_TRUE(prompts.messages[0].text.contains(r.file)) << prompts.messages[0].text.toStdString();
        ASSERT_EQ(trace.lines.size(), 1);
        EXPECT_TRUE(trace.lines[0].contains(r.file)) << trace.lines[0].toStdString();
    }
}

TEST(chart_printer, is_set_up_landscape_with_even_narrow_margins)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // prepare_chart_printer alone must turn the page to landscape and set all four margins within
    // 0.1 mm of chart_page_margin_mm.
    prepare_chart_printer(printer);
    const QPageLayout l = printer.pageLayout();
    EXPECT_EQ(l.orientation(), QPageLayout::Landscape);
    const QMarginsF m = l.margins(QPageLayout::Millimeter);
    for (const double side : {m.left(), m.top(), m.right(), m.bottom()})
        EXPECT_NEAR(side, chart_page_margin_mm, 0.1);
}

} // namespace
} // namespace kestra
