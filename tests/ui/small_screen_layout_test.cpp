// The main window on the smallest screen the station accepts: every chart keeps room for its
// value labels, time labels and whole legend; the sensor frames give way first.
#include "main_window_fixture.h"
#include "ui/main/panel_grid.h"
#include "ui/main/panel_row_split.h"
#include "ui/widgets/trend_chart.h"
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <array>
#include <vector>

using namespace kestra;
using namespace kestra::test;

TEST(split_panel_row, the_frame_gives_way_before_the_chart)
{
    // Frame 160 high at full, 130 at least; the chart wants 90; 4 px of gaps.
    const struct {
        int row;
        int frame;
        int chart;
    } cases[] = {
        {300, 160, 136}, // room for both: the chart takes the rest
        {254, 160, 90},  // just room for both at full
        {240, 146, 90},  // the frame gives way
        {224, 130, 90},  // down to its least
        {200, 130, 66},  // then the chart
        {100, 130, 40},  // a chart never shrinks to nothing
    };
    for (const auto& c : cases) {
        const panel_row r = split_panel_row(c.row, 160, 130, 90);
        EXPECT_EQ(r.frame, c.frame) << "row " << c.row;
        EXPECT_EQ(r.chart, c.chart) << "row " << c.row;
    }
}

namespace {

// The smallest accepted screen (1272 x 937) as a whole, and less a desktop panel and the
// window's title bar as a maximized window gets it.
const QSize smallest_windows[] = {QSize(1272, 937), QSize(1272, 870)};

void show_at(main_window& window, QSize size)
{
    window.resize(size);
    window.show();
    QApplication::processEvents();
}

} // namespace

TEST_F(six_systems_window, on_the_smallest_screen_every_chart_keeps_its_labels_and_legend)
{
    for (const QSize size : smallest_windows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        show_at(*window, size);
        for (int slot = 0; slot < channel_count; ++slot) {
            auto* chart = child<ui::trend_chart>(QStringLiteral("chart(%1)").arg(slot));
            auto* frame = child<QGroupBox>(QStringLiteral("Frame_sensor(%1)").arg(slot));
            EXPECT_GE(chart->height(), main_window::chart_least_height) << slot;
            EXPECT_GE(chart->value_labels().size(), 3) << slot;
            EXPECT_GT(chart->geometry().top(), frame->geometry().bottom()) << slot << ": frame and chart apart";
            if (slot % 3 < 2) {
                auto* below = child<QGroupBox>(QStringLiteral("Frame_sensor(%1)").arg(slot + 1));
                EXPECT_LT(chart->geometry().bottom(), below->geometry().top()) << slot << ": chart above the next row";
            }
        }
        auto* engine = child<ui::trend_chart>(QStringLiteral("chart(0)"));
        EXPECT_EQ(engine->legend_labels().size(), engine->legend_entries().size()) << "no legend entry left out";
        // The frame gave way: the digits' captions went, the digits stayed inside it.
        EXPECT_FALSE(child<QLabel>(QStringLiteral("lbl_rpm(0)"))->isVisible());
        auto* frame = child<QGroupBox>(QStringLiteral("Frame_sensor(0)"));
        for (const char* name :
             {"dig_drehzahl(0)", "t_mv(0)", "dig_sens(0)", "dig_sens2(0)", "XYplot(0)", "Frame_message(0)"})
            EXPECT_LE(child<QWidget>(QString::fromLatin1(name))->geometry().bottom(), frame->contentsRect().bottom())
                << name;
        // Every panel button shows its whole caption and stays inside its frame.
        for (const char* name : {"cmd_zoom_xy(0)", "Cmd_diagramm(0)", "Cmd_diagramm2(0)"}) {
            auto* button = child<QPushButton>(QString::fromLatin1(name));
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width()) << name;
            EXPECT_LE(button->geometry().right(), frame->contentsRect().right()) << name;
        }
    }
}

TEST_F(window_fixture, two_systems_stand_side_by_side_over_the_whole_window)
{
    show_at(*window, smallest_windows[0]);
    for (int slot = 2; slot < channel_count; ++slot) {
        EXPECT_FALSE(child<QGroupBox>(QStringLiteral("Frame_sensor(%1)").arg(slot))->isVisible()) << slot;
        EXPECT_FALSE(child<QWidget>(QStringLiteral("chart(%1)").arg(slot))->isVisible()) << slot;
    }
    const QWidget* status = child<QWidget>(QStringLiteral("Text_status"));
    const int width = window->centralWidget()->width();
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        auto* chart = child<ui::trend_chart>(QStringLiteral("chart(%1)").arg(slot));
        EXPECT_TRUE(child<QLabel>(QStringLiteral("lbl_rpm(%1)").arg(slot))->isVisible()) << "the whole frame";
        EXPECT_GE(chart->width(), width / 2 - 8);
        // Down to the status text: all the height the frame leaves.
        EXPECT_GE(chart->height(), 4 * main_window::chart_least_height);
        EXPECT_LE(status->geometry().top() - chart->geometry().bottom(), 8);
    }
    EXPECT_LT(child<QWidget>(QStringLiteral("chart(0)"))->geometry().right(), child<QWidget>(QStringLiteral("chart(1)"))->geometry().left());
}

TEST(panel_grid, the_room_of_systems_not_installed_goes_to_the_installed_ones)
{
    struct row {
        int installed;
        int columns;
        // column, row and panels in that column of each shown slot; a slot past them is left out
        std::vector<std::array<int, 3>> cells;
    };
    const row rows[] = {
        {0, 2, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {1, 0, 3}, {1, 1, 3}, {1, 2, 3}}},
        {1, 1, {{0, 0, 1}}},
        {2, 2, {{0, 0, 1}, {1, 0, 1}}},
        {3, 2, {{0, 0, 2}, {0, 1, 2}, {1, 0, 1}}},
        {4, 2, {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {1, 1, 2}}},
        {5, 2, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {1, 0, 2}, {1, 1, 2}}},
        {6, 2, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {1, 0, 3}, {1, 1, 3}, {1, 2, 3}}},
        {9, 2, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {1, 0, 3}, {1, 1, 3}, {1, 2, 3}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.installed);
        const panel_grid g = panel_grid_for(r.installed);
        EXPECT_EQ(g.columns, r.columns);
        for (int i = 0; i < channel_count; ++i) {
            const panel_cell& c = g.cells[static_cast<size_t>(i)];
            ASSERT_EQ(c.shown, i < static_cast<int>(r.cells.size())) << i;
            if (c.shown) {
                EXPECT_EQ((std::array<int, 3>{c.column, c.row, c.rows_in_column}), r.cells[static_cast<size_t>(i)]) << i;
            }
        }
    }
    EXPECT_EQ(row_neighbour(panel_grid_for(6), 1), 4);
    EXPECT_EQ(row_neighbour(panel_grid_for(2), 0), 1);
    EXPECT_EQ(row_neighbour(panel_grid_for(3), 1), -1) << "alone in its row";
    EXPECT_EQ(row_neighbour(panel_grid_for(1), 0), -1);
    EXPECT_EQ(row_neighbour(panel_grid_for(2), 7), -1);
}

TEST_F(window_fixture, a_large_screen_keeps_the_whole_frame)
{
    show_at(*window, QSize(1920, 1080));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lbl_rpm(0)"))->isVisible());
    EXPECT_GE(child<QWidget>(QStringLiteral("chart(0)"))->height(), main_window::chart_least_height);
}
