// A short chart keeps its texts readable: value labels thin out instead of overlapping, the
// legend takes more columns instead of leaving entries out.
#include "ui/widgets/legend_grid.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/value_label_stride.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace kestra::ui {
namespace {

TEST(value_label_stride, picks_the_smallest_stride_that_keeps_labels_apart)
{
    // Seven ticks (0, 25 .. 150), labels 12 px high and 2 px apart: 14 px from one label to the next.
    const struct {
        int plot_height;
        int expected;
    } cases[] = {
        {200, 1}, {85, 1}, // 84 px over six intervals: just 14 px each
        {84, 2},  {60, 2}, // every other tick: 0, 50, 100, 150
        {40, 3},           // 0, 75, 150
        {20, 6},           // only the ends
        {10, 7},           // not even the ends fit: the lowest value alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_label_stride(c.plot_height, 12, 7), c.expected) << "plot height " << c.plot_height;
}

TEST(value_label_stride, an_axis_without_intervals_labels_every_tick)
{
    EXPECT_EQ(value_label_stride(100, 12, 1), 1);
    EXPECT_EQ(value_label_stride(100, 12, 0), 1);
    EXPECT_EQ(value_label_stride(100, 12, 2), 1);
}

TEST(legend_grid, adds_columns_when_the_rows_run_out)
{
    const struct {
        int entries;
        int height;
        int rows;
        int columns;
    } cases[] = {
        {6, 200, 6, 1}, {6, 84, 6, 1}, {6, 83, 5, 2}, {6, 44, 3, 2}, {5, 42, 3, 2},
        {6, 10, 1, 6},  // not one whole row: still every entry
        {0, 100, 0, 0}, {1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const legend_grid g = legend_grid_for(c.entries, c.height, 14);
        EXPECT_EQ(g.rows, c.rows) << c.entries << " entries in " << c.height << " px";
        EXPECT_EQ(g.columns, c.columns) << c.entries << " entries in " << c.height << " px";
    }
}

bool any_overlap(const QList<trend_chart::placed_text>& texts)
{
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j)
            if (texts[i].rect.intersects(texts[j].rect))
                return true;
    return false;
}

class short_chart_test : public ::testing::Test {
protected:
    short_chart_test() : chart(QStringLiteral("chart(0)"))
    {
        const char* const names[] = {"Tsig %DCA", "RPM /10", "TAlm 100%", "TmV x50", "Teff %DCA", "Teff %ACA"};
        for (int k = 0; k < 6; ++k)
            chart.set_trace(k, QString::fromLatin1(names[k]), Qt::red);
        chart.set_y_range(0, 150);
    }
    trend_chart chart;
};

TEST_F(short_chart_test, value_labels_never_overlap_and_keep_both_ends)
{
    for (const int height : {60, 80, 100, 130, 200, 400}) {
        chart.resize(626, height);
        const QList<trend_chart::placed_text> labels = chart.value_labels();
        ASSERT_GE(labels.size(), 2) << height;
        EXPECT_FALSE(any_overlap(labels)) << "chart height " << height;
        EXPECT_EQ(labels.front().text, QStringLiteral("0")) << height;
        EXPECT_EQ(labels.back().text, QStringLiteral("150")) << height;
    }
    chart.resize(626, 400);
    EXPECT_EQ(chart.value_labels().size(), 7) << "a tall chart labels every tick";
}

TEST_F(short_chart_test, the_legend_shows_all_six_entries_beside_a_short_plot)
{
    for (const int height : {80, 100, 200}) {
        chart.resize(626, height);
        const QList<trend_chart::placed_text> entries = chart.legend_labels();
        ASSERT_EQ(entries.size(), 6) << height;
        EXPECT_FALSE(any_overlap(entries)) << height;
        const QRect plot = chart.plot_area();
        for (const auto& e : entries) {
            EXPECT_GT(e.rect.left(), plot.right()) << e.text.toStdString();
            EXPECT_LE(e.rect.bottom(), plot.bottom() + 4) << e.text.toStdString() << " at height " << height;
            EXPECT_LE(e.rect.right(), chart.width()) << e.text.toStdString();
        }
    }
    chart.resize(626, 80);
    EXPECT_GE(chart.plot_area().width(), 626 / 2) << "the legend's columns leave the plot most of the width";
    // A hidden trace leaves no gap: each entry names and colours the trace it stands for.
    chart.set_trace_visible(3, false);
    QList<int> traces;
    for (const auto& e : chart.legend_labels()) {
        traces << e.trace;
        EXPECT_EQ(e.text, chart.trace_name(e.trace));
    }
    EXPECT_EQ(traces, (QList<int>{0, 1, 2, 4, 5}));
}

} // namespace
} // namespace kestra::ui
